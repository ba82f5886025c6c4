#pragma once

#include <QDialog>
#include <QFont>
#include <QIcon>
#include <QImage>
#include <QString>
#include <memory>
#include <vector>

#include "htmlbox/CPPDrawManager.h"
#include "htmlbox/MessageBoxButtons.h"
#include "htmlbox/MessageBoxMarkup.h"
#include "htmlbox/MessageBoxParams.h"

class QCheckBox;
class QLabel;
class QPushButton;

namespace qff {

// The modal HTML message box of one call. The whole client area is painted by the box:
// the shaded background, the header, message and "More" bands drawn by three markup
// drawers, and the separators; the buttons and the check box are ordinary child widgets
// placed by the box's own arithmetic. exec() returns the id of the button that ended the
// box, plus MBX_CHECKED when the caller set it and the check box is ticked.
//
// Lives on the user-interface thread; ShowHtmlMessageBox creates one per call.
class CPPMessageBoxTemplate : public QDialog {
    Q_OBJECT

  public:
    // Layout constants, in pixels.
    static constexpr int kHtmlMargin = 14;
    static constexpr int kSeparatorGap = 5;
    static constexpr int kCheckBoxLeft = 10;
    static constexpr int kCheckBoxSize = 13;
    static constexpr int kButtonGap = 11;
    static constexpr int kButtonBandMargin = 11;
    static constexpr int kIconSize = 32;

    // `params` must have been resolved by ShowHtmlMessageBox (owner and caption); the box
    // copies it. `markup` makes the drawer of each band.
    explicit CPPMessageBoxTemplate(const MessageBoxParams& params,
                                   const MessageBoxMarkupFactory& markup = MakeHtmlMarkup);
    ~CPPMessageBoxTemplate() override;

    // --- what tests and callers may look at -----------------------------------------
    const MessageBoxButtonRow& ButtonRow() const { return row_; }
    // The push button of an id, or nullptr.
    QPushButton* Button(int id) const;
    QCheckBox* CheckBox() const { return checkBox_; }
    bool CancelAllowed() const { return row_.cancelAllowed; }
    bool CloseEnabled() const { return closeEnabled_; }
    bool MoreOpen() const { return moreOpen_; }
    int Countdown() const { return countdown_; }
    // Band heights as computed at set-up (the More band counts whether open or not).
    int HeaderBandHeight() const { return headerBand_; }
    int MessageBandHeight() const { return messageBand_; }
    int ButtonBandHeight() const { return buttonBand_; }
    int MoreBandHeight() const { return moreBand_; }
    QSize ButtonSize() const { return {buttonWidth_, buttonHeight_}; }
    // The markup of the message band as handed to its drawer (icon table included).
    const QString& MessageMarkup() const { return messageHtml_; }

    // Carries out a command as a click on the button of `id` would.
    void OnCommand(int id);

  public slots:
    // Dismissed by the program (not by the user): the box ends at once, with IDNO when it
    // has a No button and IDCANCEL otherwise. Escape and Close go through the box's own
    // rules instead.
    void reject() override;

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

  private:
    struct Band {
        std::unique_ptr<MessageBoxMarkup> markup;
        QString html;
        int height = 0;
    };

    // set-up
    void LoadIcon();
    void BuildMessageMarkup();
    void BuildControlsAndSize();
    void CreateButtons();
    void PlaceControls();
    void SetUpCaptionAndClose();
    void CentreOnOwner();

    // commands and countdown
    void EndBox(int id);
    void ToggleMore();
    void OpenHelp();
    void SendReport();
    void ReportLinkFailure(const QString& target);
    void ShowCountdown();
    void CountdownTick();
    QString CountdownCaption() const;

    // painting
    void RenderBackground();
    void FillBand(QPainter& p, const QRect& rect, const AreaStyle& area);
    void DrawSeparator(QPainter& p, const AreaStyle& area, int left, int right, int y);
    QRect HeaderRect() const;
    QRect MessageRect() const;
    QRect MoreRect() const;
    std::vector<std::pair<MessageBoxMarkup*, QRect>> ActiveBands() const;
    void RepaintHtmlBands();

    QString Resolve(const MessageBoxText& text) const;
    int TextWidth(const QString& text) const;

    MessageBoxParams params_;
    MessageBoxButtonRow row_;
    QString caption_;
    QFont font_;
    QIcon icon_;
    QString messageHtml_;

    Band header_;
    Band message_;
    Band more_;
    int headerBand_ = 0;
    int messageBand_ = 0;
    int buttonBand_ = 0;
    int moreBand_ = 0;
    int width_ = 0;
    int height_ = 0;

    std::vector<QPushButton*> buttons_;
    std::vector<QString> originalCaptions_;
    int buttonWidth_ = 0;
    int buttonHeight_ = 0;
    QCheckBox* checkBox_ = nullptr;
    QLabel* checkLabel_ = nullptr;
    QString checkCaption_;

    bool captionMode_ = false;  // disableSeconds with the countdown in the caption
    bool closeEnabled_ = true;
    bool moreOpen_ = false;
    int countdown_ = 0;
    int timerId_ = 0;
    bool shown_ = false;

    CPPDrawManager drawManager_;
    QImage background_;
};

}  // namespace qff
