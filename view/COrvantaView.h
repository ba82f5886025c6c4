#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QImage>
#include <QPointer>
#include <QWidget>
#include <filesystem>
#include <functional>
#include <memory>

#include "feedback/ActivityLog.h"
#include "feedback/HintBox.h"
#include "jobs/JobParams.h"
#include "jobs/JobView.h"
#include "jobs/PassRequest.h"
#include "view/CPictureBox.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QThread;

namespace qff {

class ActivityLog;
class CEstProgressCtrl;
class CTarnixListCtrl;
class CXEditPrompt;
class ViewHost;
class ViewJobBridge;

// The one view of the main frame: the file list, the command buttons, the destination
// edit, the media check box, the preview, the activity log, the hint box and the two
// progress rows. It lays them out on every size change, paints the background
// artwork, and runs the repair and save passes on a worker thread through a bridge
// that carries out each of the pass's calls on this thread, in order.
//
// Every control has an object name ("SelectFiles", "RemoveFiles", "RepairFiles",
// "Save", "Stop", "Exit", "Browse", "Destination", "ExtractMedia", "FileList",
// "Preview", "ActivityLog", "HintBox", "FileProgress", "TotalProgress", and the labels
// "DestinationLabel", "PreviewLabel", "FileProgressLabel", "TotalProgressLabel").
class COrvantaView : public QWidget {
    Q_OBJECT

  public:
    explicit COrvantaView(ViewHost* host, QWidget* parent = nullptr);
    ~COrvantaView() override;

    // --- Commands ---------------------------------------------------------------
    void OnSelectFiles();
    void OnRemoveFiles();
    void OnRepairFiles();
    void OnSaveFiles();
    void OnBrowseFolder();
    void OnStop();
    void OnExit();

    // The preview of a list row (the list asks after a click or a key on a row).
    void OnPreviewItem(int index);
    // Depth-first search of a folder for the first picture file in name order; shows
    // it and returns true when one was found.
    bool FindPreviewImage(const QString& folder);

    // The part of Select files after the dialog's OK: lists names (full paths) as the
    // dialog returned them, with a notice for each one already listed. The program's
    // command line uses it too.
    void AddChosenFiles(const QStringList& names);

    // Files handed over from outside the window ("Open with"): listed as Select files
    // lists them while nothing is repaired; after a pass they are added below the
    // rows, which keep their repair, its log and Save. Returns how many were listed
    // (duplicates are not).
    int AddOpenedFiles(const QStringList& names);

    // Adds dropped paths as a drop does: trimmed, kept only when they contain ".odf".
    void AddDroppedFiles(const QStringList& paths);

    // F6 (forward) and Shift+F6: the keyboard focus goes to the next or previous pane
    // of the view (file list, destination folder, log) that can take it, wrapping
    // around; from anywhere else to the first or the last.
    void FocusPane(bool forward);

    // --- State ------------------------------------------------------------------
    void EnableSaveGroup(bool enable);
    void ShowProgressRows(bool show);
    // Lays the controls out for the current size and visible progress rows.
    void Relayout();

    bool SelectEnabled() const { return selectEnabled_ != 0; }
    bool RepairEnabled() const { return repairEnabled_ != 0; }
    bool SaveEnabled() const { return saveEnabled_ != 0; }
    bool ListRepaired() const { return listRepaired_ != 0; }
    void SetSelectEnabled(bool on);
    void SetRepairEnabled(bool on);
    void SetListRepaired(bool on) { listRepaired_ = on ? 1 : 0; }

    // True from the start of a pass until its worker thread has ended. A stopped pass
    // is still active while it finishes the file it was working on.
    bool PassActive() const { return passThread_ != nullptr; }
    // The worker thread of the running pass, or null.
    QThread* PassThread() const { return passThread_; }

    // The frame's close step: blanks the preview and wipes the workspace.
    void WipeWorkspaceForClose();

    std::filesystem::path WorkspaceRoot() const;

    // The working folder the last repair pass made for a row (empty when none). It
    // travels with the row, so removing earlier rows never mixes up salvages.
    std::filesystem::path RowFolder(int row) const;
    void SetRowFolder(int row, const std::filesystem::path& folder);

    // --- What the passes do to the view (through its bridge) ------------------------
    void AppendLogLine(const QString& text, const QColor& colour);
    // A run of lines as one edit of the log.
    void AppendLogLines(const QList<ActivityLog::Piece>& lines);
    void SetLogText(const QString& text);
    void ShowHint(HintBox::Hint hint);
    void ShowPreviewState(PreviewState state);

    // Where a row's formula came from, as the repair pass reported it. A repaired row
    // whose formula came back only in part or not at all wears a tick with a badge
    // (half a disc; an empty set) and says so in its tip. Any picture but the tick
    // forgets it.
    void SetRowFormula(int row, FormulaSource formula);
    FormulaSource RowFormula(int row) const;
    // What the preview writes under a row's thumbnail: that the picture shows the
    // original formula when the formula itself came back only in part or not at all;
    // empty otherwise.
    QString PreviewCaption(int row) const;

    int RowCount() const;
    QString RowText(int row) const;
    int RowMark(int row) const;
    void SetRowMark(int row, int mark);
    void SetRowImage(int row, int image);

    // A progress row: its label and its estimated progress bar. ResetBarEstimate may be
    // called from any thread.
    void ShowProgressRow(JobView::Bar bar, bool show);
    void ResetBarEstimate(JobView::Bar bar);
    void SetBarRange(JobView::Bar bar, int upper);
    void SetBarPosition(JobView::Bar bar, int position);

    void EnableButton(JobView::Button button, bool enable);
    void ShowStopButton(bool show);

    // The destination folder as typed, empty while the edit shows its prompt.
    QString DestinationText() const;
    bool MediaChecked() const;

    // What a pass started now works from: every row with its mark, working folder and
    // formula, the destination and the media box.
    PassRequest Request() const;

  signals:
    // A command flag changed: the frame refreshes its menu and toolbar.
    void commandStateChanged();
    // The worker of a pass has ended.
    void passFinished();

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    void CreateControls();
    QPushButton* MakeButton(const QString& name, const QString& text, const QString& tip,
                            const QString& picture);
    QLabel* MakeLabel(const QString& name, const QString& text, const QFont& font);
    void WatchForStatusText(QWidget* control);
    void UpdateListBackground(int width, int height);
    void StartPass(std::function<void()> work);
    void PassThreadEnded();
    void AddRow(const QString& path);
    // Lists the names not listed yet, each duplicate with its notice; how many were.
    int ListNames(const QStringList& names);
    void RemoveRowFolder(int row);
    // Blanks the preview, so that no salvaged picture is held open, and wipes folder.
    void BlankPreviewAndWipe(const std::filesystem::path& folder);
    CEstProgressCtrl* BarOf(JobView::Bar bar) const;
    // The row's picture and tip for its formula's origin.
    void ShowRowOutcome(int row);

    ViewHost* host_;
    std::unique_ptr<ViewJobBridge> bridge_;
    JobParams params_;
    QThread* passThread_ = nullptr;

    QFont labelFont_;
    QFont bodyFont_;
    QImage header_, headerFill_, footerBand_, footerCorner_;
    QSize listBackgroundSize_;
    QIcon partialIcon_, emptyIcon_;  // the tick with the badge of each lost formula

    CTarnixListCtrl* fileList_ = nullptr;
    QPushButton* selectButton_ = nullptr;
    QPushButton* removeButton_ = nullptr;
    QPushButton* repairButton_ = nullptr;
    QPushButton* saveButton_ = nullptr;
    QPushButton* stopButton_ = nullptr;
    QPushButton* exitButton_ = nullptr;
    QPushButton* browseButton_ = nullptr;
    QLabel* destinationLabel_ = nullptr;
    QLabel* previewLabel_ = nullptr;
    QLabel* fileLabel_ = nullptr;
    QLabel* totalLabel_ = nullptr;
    CPictureBox* preview_ = nullptr;
    ActivityLog* log_ = nullptr;
    HintBox* hint_ = nullptr;
    CXEditPrompt* destination_ = nullptr;
    QCheckBox* media_ = nullptr;
    CEstProgressCtrl* fileBar_ = nullptr;
    CEstProgressCtrl* totalBar_ = nullptr;

    int selectEnabled_ = 0;
    int repairEnabled_ = 0;
    int saveEnabled_ = 0;
    int listRepaired_ = 0;
    bool imageFound_ = false;
};

}  // namespace qff
