/*
 * A modal Qt dialog that shows a message box built from MessageBoxParams. The constructor resolves
 * the caption, loads the icon, wraps the message text in markup (with the icon in a table cell),
 * lays out the controls and centres the window. Every command from a button, Escape or the title
 * bar goes through OnCommand: help, report and more keep the box open, and anything else reaches
 * EndBox, which calls done(). When the checkbox is ticked, EndBox also writes the result through
 * MessageBoxMemory. After the first show, a one-second timer counts countdown_ down. At zero it
 * either re-enables the disabled controls or presses the default button.
 */
#include "htmlbox/CPPMessageBoxTemplate.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QUrl>

#include "htmlbox/MessageBoxMemory.h"

namespace qff {

namespace {

// Fills a caption pattern of the "%s ... %d" kind: the first %s takes `text`, the first
// %d takes `number`, "%%" is a percent sign. A pattern from a string table may lack
// either; nothing else is interpreted.
QString FillPattern(const QString& pattern, const QString& text, int number) {
    QString out;
    bool textUsed = false;
    bool numberUsed = false;
    for (int i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        // A '%' at the very end, a second %s or %d, and any other letter after '%' are all copied
        // unchanged. For example, "%s - %d s" with "Error" and 5 gives "Error - 5 s".
        if (c == QLatin1Char('%') && i + 1 < pattern.size()) {
            const QChar next = pattern.at(i + 1);
            if (next == QLatin1Char('%')) {
                out += QLatin1Char('%');
                ++i;
                continue;
            }
            if (next == QLatin1Char('s') && !textUsed) {
                out += text;
                textUsed = true;
                ++i;
                continue;
            }
            if (next == QLatin1Char('d') && !numberUsed) {
                out += QString::number(number);
                numberUsed = true;
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

// Pattern for the default button during a countdown, for example "OK = 5".
const QString kButtonCountdown = QStringLiteral("%s = %d");

}  // namespace

CPPMessageBoxTemplate::CPPMessageBoxTemplate(const MessageBoxParams& params,
                                             const MessageBoxMarkupFactory& markup)
    : QDialog(params.owner.data()), params_(params) {
    // The dialog is not deleted when it closes.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setAttribute(Qt::WA_OpaquePaintEvent, true);
    setMouseTracking(true);
    setModal(true);

    caption_ = Resolve(params_.caption);
    font_ = QApplication::font("QMessageBox");
    setFont(font_);
    // The icon is loaded before the markups are created, so each can register it, and before
    // BuildMessageMarkup embeds its address.
    LoadIcon();

    header_.markup = markup();
    message_.markup = markup();
    more_.markup = markup();
    for (Band* band : {&header_, &message_, &more_}) {
        band->markup->SetHoverCallback([this] { RepaintHtmlBands(); });
        if (!icon_.isNull()) {
            band->markup->RegisterIcon(&icon_);
        }
    }

    // The countdown starts from disableSeconds, or from timeoutSeconds when that is set.
    countdown_ = params_.disableSeconds > 0 ? params_.disableSeconds : 0;
    if (params_.timeoutSeconds > 0) {
        countdown_ = params_.timeoutSeconds;
    }
    // The countdown appears in the title only when controls are disabled for a while. For example,
    // with disableSeconds 5 and timeoutSeconds 10, the count starts at 10.
    captionMode_ = params_.disableSeconds > 0 && params_.countdownInCaption;

    BuildMessageMarkup();
    BuildControlsAndSize();
    SetUpCaptionAndClose();

    // The title bar offers Close only when Close may end the box; the window manager
    // cannot be told later without re-creating the window, so a Close that the countdown
    // enables is honoured from the keyboard and closeEvent only.
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (closeEnabled_) {
        flags |= Qt::WindowCloseButtonHint;
    }
    if ((params_.style & MB_TOPMOST) != 0) {
        flags |= Qt::WindowStaysOnTopHint;
    }
    // The flags depend on closeEnabled_, so SetUpCaptionAndClose must run first.
    setWindowFlags(flags);

    // CentreOnOwner reads width_ and height_, so it runs after the calls above.
    CentreOnOwner();
    PlaceControls();
    RenderBackground();
}

CPPMessageBoxTemplate::~CPPMessageBoxTemplate() = default;

QString CPPMessageBoxTemplate::Resolve(const MessageBoxText& text) const {
    return text.Resolve(params_.stringInstance, (params_.style & MBX_BUILTIN_TEXTS) != 0);
}

int CPPMessageBoxTemplate::TextWidth(const QString& text) const {
    return QFontMetrics(font_).horizontalAdvance(text);
}

void CPPMessageBoxTemplate::LoadIcon() {
    QStyle* style = QApplication::style();
    // The 0xF0 mask keeps only the icon bits of the style. A user icon is looked up by id in
    // iconInstance, or otherwise loaded from the file its text names.
    switch (params_.style & 0xF0) {
        case MB_ICONHAND:
            icon_ = style->standardIcon(QStyle::SP_MessageBoxCritical);
            break;
        case MB_ICONQUESTION:
            icon_ = style->standardIcon(QStyle::SP_MessageBoxQuestion);
            break;
        case MB_ICONEXCLAMATION:
            icon_ = style->standardIcon(QStyle::SP_MessageBoxWarning);
            break;
        case MB_ICONASTERISK:
            icon_ = style->standardIcon(QStyle::SP_MessageBoxInformation);
            break;
        case MB_USERICON:
            if (params_.userIcon.IsId()) {
                if (params_.iconInstance != nullptr) {
                    const auto it = params_.iconInstance->find(params_.userIcon.Id());
                    if (it != params_.iconInstance->end()) {
                        icon_ = it->second;
                    }
                }
            } else if (!params_.userIcon.Text().isEmpty()) {
                icon_ = QIcon(params_.userIcon.Text());
            }
            break;
        default:
            break;
    }
    // A file that does not load gives an icon without pictures: no icon cell then.
    if (!icon_.isNull() && icon_.availableSizes().isEmpty() &&
        icon_.pixmap(kIconSize, kIconSize).isNull()) {
        icon_ = QIcon();
    }
}

void CPPMessageBoxTemplate::BuildMessageMarkup() {
    QString text = Resolve(params_.text);
    if ((params_.style & MB_RIGHT) != 0) {
        // MB_RIGHT wraps the whole message in a right-alignment tag.
        text = QStringLiteral("<right>%1</right>").arg(text);
    }
    if (!icon_.isNull()) {
        // The icon is passed to the markup as the address of icon_ in upper-case hex; each band
        // registered that same object in the constructor.
        const auto handle = reinterpret_cast<quintptr>(&icon_);
        text = QStringLiteral(
                   "<table cellpadding=%1><tr><td width=%2><icon handle=0x%3></td><td>%4</td>"
                   "</tr></table>")
                   .arg(kSeparatorGap)
                   .arg(kIconSize)
                   .arg(QString::number(handle, 16).toUpper(), text);
    }
    messageHtml_ = text;
}

void CPPMessageBoxTemplate::SetUpCaptionAndClose() {
    // In caption mode Close stays disabled until the countdown ends.
    if (captionMode_) {
        setWindowTitle(CountdownCaption());
        closeEnabled_ = false;
        return;
    }
    setWindowTitle(caption_);
    // Otherwise Close follows whether Cancel is allowed. It is refused while a disable countdown
    // runs with Cancel as the default button, so that Close cannot end the box early in place of
    // that Cancel.
    closeEnabled_ = row_.cancelAllowed;
    const int defaultId = row_.buttons[static_cast<size_t>(row_.defaultIndex)].id;
    if (params_.disableSeconds > 0 && countdown_ != 0 && defaultId == IDCANCEL) {
        closeEnabled_ = false;
    }
}

void CPPMessageBoxTemplate::CentreOnOwner() {
    QRect area;
    if (QWidget* owner = parentWidget(); owner != nullptr) {
        area = owner->window()->frameGeometry();
    } else if (QScreen* screen = QGuiApplication::primaryScreen(); screen != nullptr) {
        area = screen->geometry();
    }
    // Right edge exclusive, as the owner's rectangle is measured.
    const int left = area.left() + (area.left() + area.width() - width_ - area.left()) / 2;
    const int top = area.top() + (area.top() + area.height() - height_ - area.top()) / 2;
    move(left, top);
}

QString CPPMessageBoxTemplate::CountdownCaption() const {
    const QString pattern = ResolveCaption(params_, IDX_CAPTION_COUNTDOWN);
    return FillPattern(pattern, caption_, countdown_);
}

QPushButton* CPPMessageBoxTemplate::Button(int id) const {
    // buttons_ is indexed in parallel with row_.buttons.
    for (size_t i = 0; i < row_.buttons.size(); ++i) {
        if (row_.buttons[i].id == id) {
            return buttons_[i];
        }
    }
    return nullptr;
}

void CPPMessageBoxTemplate::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The guard keeps a second show from starting another timer.
    if (shown_) {
        return;
    }
    shown_ = true;
    if ((params_.style & MB_SETFOREGROUND) != 0) {
        raise();
        activateWindow();
    }
    if (countdown_ != 0) {
        timerId_ = startTimer(1000);
    }
    QPushButton* defaultButton = buttons_[static_cast<size_t>(row_.defaultIndex)];
    // The default button may still be disabled by the countdown, in which case it does not get
    // focus.
    if (defaultButton->isEnabled()) {
        defaultButton->setFocus(Qt::OtherFocusReason);
    }
}

// --- commands -------------------------------------------------------------------------

void CPPMessageBoxTemplate::keyPressEvent(QKeyEvent* event) {
    // Escape acts like the Close command.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // Escape is consumed even when Close is refused, so QDialog's own Escape handling never
        // runs.
        if (closeEnabled_) {
            OnCommand(IDCANCEL);
        }
        return;
    }
    QDialog::keyPressEvent(event);
}

void CPPMessageBoxTemplate::reject() {
    if (timerId_ != 0) {
        killTimer(timerId_);
        timerId_ = 0;
    }
    // Ends with IDNO when there is a No button, otherwise with IDCANCEL. This goes straight to
    // done(), so the checkbox is not stored.
    done(Button(IDNO) != nullptr ? IDNO : IDCANCEL);
}

void CPPMessageBoxTemplate::closeEvent(QCloseEvent* event) {
    // The box ends only through EndBox (done), never by a plain close.
    event->ignore();
    // A refused Close leaves the box open.
    if (closeEnabled_) {
        OnCommand(IDCANCEL);
    }
}

void CPPMessageBoxTemplate::OnCommand(int id) {
    // An id of 0 is ignored, and IDCANCEL is refused when Cancel is not allowed.
    if (id == 0) {
        return;
    }
    if (id == IDCANCEL && !row_.cancelAllowed) {
        return;
    }
    switch (id) {
        // Help, report and more act without closing the box.
        case IDHELP:
            OpenHelp();
            return;
        case IDX_REPORT:
            SendReport();
            return;
        case IDX_MORE:
            ToggleMore();
            return;
        default:
            EndBox(id);
    }
}

void CPPMessageBoxTemplate::EndBox(int id) {
    if (timerId_ != 0) {
        killTimer(timerId_);
        timerId_ = 0;
    }
    int result = id;
    // A ticked checkbox adds the MBX_CHECKED bit from the style to the result and stores the
    // result through MessageBoxMemory before the box ends.
    if (checkBox_ != nullptr && checkBox_->isChecked()) {
        result |= static_cast<int>(params_.style & MBX_CHECKED);
        MessageBoxMemory(params_).Write(result);
    }
    done(result);
}

void CPPMessageBoxTemplate::ToggleMore() {
    QPushButton* button = Button(IDX_MORE);
    moreOpen_ = !moreOpen_;
    // The "more" band adds moreBand_ to the fixed height, and the button caption flips between
    // "more" and "less".
    const int height = height_ + (moreOpen_ ? moreBand_ : 0);
    setFixedSize(width_, height);
    if (button != nullptr) {
        button->setText(ResolveCaption(params_, moreOpen_ ? IDX_LESS : IDX_MORE));
    }
    update();
}

void CPPMessageBoxTemplate::OpenHelp() {
    // The help file sits beside the program, named like it with the extension ".hlp".
    const QFileInfo program(QCoreApplication::applicationFilePath());
    // For example, a program named tool.x.bin looks for tool.x.hlp in its own folder. A missing
    // file, or one that cannot be opened, beeps.
    const QString help = program.absolutePath() + QLatin1Char('/') + program.completeBaseName() +
                         QStringLiteral(".hlp");
    if (!QFileInfo::exists(help) || !QDesktopServices::openUrl(QUrl::fromLocalFile(help))) {
        QApplication::beep();
    }
}

void CPPMessageBoxTemplate::SendReport() {
    // Nothing is sent without an owner or when the report event type is 0. Otherwise an event of
    // that type is sent to the owner at once.
    if (params_.owner == nullptr || params_.reportMessage == 0) {
        return;
    }
    QEvent report(static_cast<QEvent::Type>(params_.reportMessage));
    QCoreApplication::sendEvent(params_.owner.data(), &report);
}

// --- countdown ------------------------------------------------------------------------

void CPPMessageBoxTemplate::timerEvent(QTimerEvent* event) {
    // Timers other than the countdown are passed on to QDialog.
    if (event->timerId() == timerId_) {
        CountdownTick();
        return;
    }
    QDialog::timerEvent(event);
}

void CPPMessageBoxTemplate::ShowCountdown() {
    if (captionMode_) {
        setWindowTitle(CountdownCaption());
        return;
    }
    const auto index = static_cast<size_t>(row_.defaultIndex);
    // Shows the count on the default button, using its stored caption, for example "OK = 4".
    buttons_[index]->setText(FillPattern(kButtonCountdown, originalCaptions_[index], countdown_));
}

void CPPMessageBoxTemplate::CountdownTick() {
    // Starting from 3, the first two ticks show 2 and 1, and the third tick ends the countdown,
    // about three seconds after the box is shown.
    if (countdown_ > 1) {
        --countdown_;
        ShowCountdown();
        return;
    }
    countdown_ = 0;
    killTimer(timerId_);
    timerId_ = 0;
    const auto index = static_cast<size_t>(row_.defaultIndex);
    QPushButton* defaultButton = buttons_[index];
    // When both times are set, the end of a disable countdown re-enables the controls and does not
    // press the button. In caption mode every button is enabled; otherwise the default button gets
    // its caption back.
    if (params_.disableSeconds > 0) {
        if (row_.cancelAllowed) {
            closeEnabled_ = true;
        }
        if (captionMode_) {
            setWindowTitle(caption_);
            for (QPushButton* button : buttons_) {
                button->setEnabled(true);
            }
        } else {
            defaultButton->setText(originalCaptions_[index]);
        }
        defaultButton->setEnabled(true);
        defaultButton->setDefault(true);
        defaultButton->setFocus(Qt::OtherFocusReason);
    } else if (params_.timeoutSeconds > 0) {
        defaultButton->setText(originalCaptions_[index]);
        OnCommand(row_.buttons[index].id);
    }
}

}  // namespace qff
