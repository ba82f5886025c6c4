// The commands of the main view: the file list, the destination and save, and the
// passes.
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QThread>
#include <QTreeWidgetItem>

#include "controls/CTarnixListCtrl.h"
#include "controls/CXEditPrompt.h"
#include "engine/EngineHost.h"
#include "engine/RepairWorkspace.h"
#include "feedback/ActivityLog.h"
#include "feedback/HintBox.h"
#include "feedback/ShowAppMessage.h"
#include "jobs/PassSteps.h"
#include "jobs/RepairJob.h"
#include "jobs/SaveJob.h"
#include "view/COrvantaView.h"
#include "view/CPictureBox.h"
#include "view/EngineQtSeam.h"
#include "view/FileDialogs.h"
#include "view/ViewHost.h"
#include "view/ViewJobBridge.h"

namespace qff {

namespace {

// Where a row keeps its working folder, as the engine's bytes.
constexpr int kFolderRole = Qt::UserRole + 16;
// What the dialog and a drop hand over is at most this long (a buffer of 520
// characters with its terminating zero).
constexpr int kMaxDroppedPath = 519;

const QString kStartLog = QStringLiteral("Click Select files to select .odf file(s) to repair....");

void Notice(const QString& text) {
    ShowAppMessage(nullptr, text, kMbIconInformation);
}

// The wait cursor over one window for as long as the object lives.
class WindowWaitCursor {
  public:
    explicit WindowWaitCursor(QWidget* window) : window_(window) {
        window_->setCursor(Qt::WaitCursor);
    }
    ~WindowWaitCursor() {
        if (window_ != nullptr) {
            window_->unsetCursor();
        }
    }
    WindowWaitCursor(const WindowWaitCursor&) = delete;
    WindowWaitCursor& operator=(const WindowWaitCursor&) = delete;

  private:
    QPointer<QWidget> window_;
};

}  // namespace

std::filesystem::path COrvantaView::RowFolder(int row) const {
    QTreeWidgetItem* item = fileList_->topLevelItem(row);
    if (item == nullptr) {
        return {};
    }
    return PathFromBytes(item->data(0, kFolderRole).toByteArray());
}

void COrvantaView::SetRowFolder(int row, const std::filesystem::path& folder) {
    if (QTreeWidgetItem* item = fileList_->topLevelItem(row)) {
        item->setData(0, kFolderRole, PathBytes(folder));
    }
}

PassRequest COrvantaView::Request() const {
    PassRequest request;
    for (int row = 0; row < RowCount(); ++row) {
        request.rows.push_back(
            PassRow{ToEngineText(RowText(row)), RowFolder(row), RowMark(row), RowFormula(row)});
    }
    request.destination = ToEngineText(DestinationText());
    request.media = MediaChecked();
    return request;
}

void COrvantaView::AddRow(const QString& path) {
    fileList_->InsertItem(fileList_->GetItemCount(), path, RowImage(JobView::RowIcon::Listed));
}

void COrvantaView::OnSelectFiles() {
    // The window shows the wait cursor from before the dialog opens until the last
    // duplicate notice has been answered; the dialog and the notices, windows of their
    // own, keep the normal pointer to be worked with.
    const WindowWaitCursor waitCursor(window());
    const QStringList names = FileDialogs::Current().GetOpenFileNames(this);
    if (names.isEmpty()) {
        return;
    }
    AddChosenFiles(names);
}

void COrvantaView::AddChosenFiles(const QStringList& names) {
    // Files given on the command line come without the dialog: the wait cursor then
    // covers the listing and the duplicate notices alone.
    const WindowWaitCursor waitCursor(window());
    if (IsOwnFolder(WorkspaceRoot())) {
        BlankPreviewAndWipe(WorkspaceRoot());
    }
    if (listRepaired_ != 0) {
        fileList_->DeleteAllItems();
        listRepaired_ = 0;
    }
    log_->SetLogText(QStringLiteral("Select .odf file(s) to Repair...."));
    preview_->ShowPreview(QString(), PreviewState::SelectToRepair);
    ListNames(names);
}

int COrvantaView::AddOpenedFiles(const QStringList& names) {
    if (listRepaired_ == 0 || fileList_->GetItemCount() == 0) {
        // Nothing repaired to keep: listed as Select files lists.
        const int before = fileList_->GetItemCount();
        AddChosenFiles(names);
        return fileList_->GetItemCount() - before;
    }
    // Files from outside never throw away a repair: the repaired rows keep their
    // folders, marks and log, and Save its state; the new rows follow them.
    const WindowWaitCursor waitCursor(window());
    return ListNames(names);
}

int COrvantaView::ListNames(const QStringList& names) {
    // Names already listed, compared without regard to case, kept in a set so that
    // hundreds of names take no longer than a few.
    QSet<QString> listed;
    for (int i = 0; i < fileList_->GetItemCount(); ++i) {
        listed.insert(fileList_->GetItemText(i).toCaseFolded());
    }
    QStringList duplicates;
    int added = 0;
    for (const QString& name : names) {
        const QString key = name.toCaseFolded();
        if (listed.contains(key)) {
            duplicates << name;
            continue;
        }
        listed.insert(key);
        AddRow(name);
        ++added;
    }
    SetRepairEnabled(true);
    repairButton_->setEnabled(true);
    removeButton_->setEnabled(true);

    for (const QString& name : duplicates) {
        Notice(EscapeMarkup(name) + QStringLiteral(" already exist in the list."));
    }
    return added;
}

void COrvantaView::RemoveRowFolder(int row) {
    const std::filesystem::path folder = RowFolder(row);
    // Only ever a folder inside the workspace, whatever a row says.
    if (folder.empty() || folder.parent_path() != WorkspaceRoot()) {
        preview_->ShowPreview(QString(), PreviewState::Picture);
        return;
    }
    BlankPreviewAndWipe(folder);
}

void COrvantaView::OnRemoveFiles() {
    if (fileList_->GetSelectedItems().isEmpty()) {
        Notice(QStringLiteral("No file(s) selected to remove."));
        return;
    }
    for (QList<int> selected = fileList_->GetSelectedItems(); !selected.isEmpty();
         selected = fileList_->GetSelectedItems()) {
        RemoveRowFolder(selected.first());
        fileList_->DeleteItem(selected.first());
    }
    if (fileList_->GetItemCount() == 0) {
        BlankPreviewAndWipe(WorkspaceRoot());
        destination_->SetText(QString(""));
        EnableSaveGroup(false);
        SetRepairEnabled(false);
        repairButton_->setEnabled(false);
        removeButton_->setEnabled(false);
        preview_->ShowPreview(QString(), PreviewState::NoFiles);
        log_->SetLogText(kStartLog);
        hint_->ShowHint(HintBox::HintStart, HintBox::StartForm::AfterRemoval);
        return;
    }
    preview_->ShowPreview(QString(), PreviewState::SelectToPreview);
}

void COrvantaView::AddDroppedFiles(const QStringList& paths) {
    for (const QString& dropped : paths) {
        const QString path = dropped.left(kMaxDroppedPath).trimmed();
        if (path.contains(QStringLiteral(".odf"), Qt::CaseSensitive)) {
            AddRow(path);
        }
    }
}

void COrvantaView::OnBrowseFolder() {
    const QString chosen = FileDialogs::Current().GetExistingFolder(this).trimmed();
    if (!chosen.isEmpty() && QFileInfo(chosen).isDir()) {
        destination_->SetText(QDir::toNativeSeparators(chosen));
    }
}

void COrvantaView::OnSaveFiles() {
    // A pass that was stopped is still finishing its file; a save started a moment ago
    // has not yet claimed jobRunning. Neither may be joined by a second pass.
    if (host_->JobRunning().load(std::memory_order_relaxed) != 0 || PassActive()) {
        Notice(QStringLiteral("Please stop the running process before saving the file(s)."));
        return;
    }
    StartPass([params = params_, request = Request()]() mutable {
        SaveJob(params, std::move(request)).Run();
    });
}

void COrvantaView::OnRepairFiles() {
    if (PassActive()) {
        // The previous pass has restored the buttons but its thread has not yet ended.
        QApplication::beep();
        return;
    }
    auto job = std::make_shared<RepairJob>(params_, Request());
    job->Start();
    StartPass([job] { job->Run(); });
}

void COrvantaView::OnStop() {
    ConfirmStop(params_);
}

void COrvantaView::OnExit() {
    host_->CloseFrame();
}

void COrvantaView::StartPass(std::function<void()> work) {
    passThread_ = QThread::create(std::move(work));
    passThread_->setObjectName(QStringLiteral("PassWorker"));
    connect(passThread_, &QThread::finished, this, &COrvantaView::PassThreadEnded);
    passThread_->start();
}

void COrvantaView::PassThreadEnded() {
    if (passThread_ == nullptr) {
        // The view is going away and its destructor owns the thread.
        return;
    }
    passThread_->deleteLater();
    passThread_ = nullptr;
    // What the worker left in the bridge's queue is shown before the pass counts as
    // ended.
    bridge_->Drain();
    log_->FlushPending();
    emit commandStateChanged();
    emit passFinished();
}

}  // namespace qff
