// Size computation, control creation and placement of the message box.

#include <QCheckBox>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPalette>
#include <QPushButton>
#include <algorithm>
#include <cmath>

#include "htmlbox/CPPMessageBoxTemplate.h"

namespace qff {

namespace {

// a * b / c rounded to the nearest integer, halves away from zero.
int MulDiv(int a, int b, int c) {
    const long long product = static_cast<long long>(a) * b;
    const long long half = c / 2;
    return static_cast<int>(product >= 0 ? (product + half) / c : (product - half) / c);
}

}  // namespace

void CPPMessageBoxTemplate::BuildControlsAndSize() {
    // Measuring needs a device with the screen's resolution and the message font.
    QImage device(1, 1, QImage::Format_ARGB32_Premultiplied);
    const int dpi = logicalDpiY() > 0 ? logicalDpiY() : 96;
    device.setDotsPerMeterX(static_cast<int>(std::lround(dpi / 0.0254)));
    device.setDotsPerMeterY(static_cast<int>(std::lround(dpi / 0.0254)));
    QPainter dc(&device);
    dc.setFont(font_);

    const int margins = 2 * kHtmlMargin;
    int width = 0;

    // Header band.
    if (params_.headerHeight != 0) {
        header_.html = Resolve(params_.headerText);
        const QSize size = header_.markup->Measure(&dc, header_.html);
        headerBand_ = std::max(params_.headerHeight, size.height() + margins);
        width = std::max(width, size.width() + margins);
        if (params_.headerArea.separatorStyle != 0) {
            width = std::max(
                width, TextWidth(Resolve(params_.headerArea.separatorText)) + 2 * kSeparatorGap);
        }
    }

    // Message band.
    message_.html = messageHtml_;
    if (!message_.html.isEmpty()) {
        const QSize size = message_.markup->Measure(&dc, message_.html);
        messageBand_ = size.height() + margins;
        width = std::max(width, size.width() + margins);
    }

    // "More" band: not part of the initial height.
    more_.html = Resolve(params_.moreText);
    if (!more_.html.isEmpty()) {
        const QSize size = more_.markup->Measure(&dc, more_.html);
        moreBand_ = size.height() + margins;
        width = std::max(width, size.width() + margins);
    }

    // Button band.
    const AreaStyle& control = params_.controlArea;
    buttonBand_ = kButtonBandMargin;
    if (control.backgroundEffect != FillEffect::None || control.separatorStyle != 0) {
        buttonBand_ = 2 * kButtonBandMargin;
        width = std::max(width, TextWidth(Resolve(control.separatorText)) + 2 * kSeparatorGap);
    }

    // "Do not show again".
    if ((params_.style & MBX_DONT_SHOW_AGAIN) != 0) {
        buttonBand_ += kButtonBandMargin + kCheckBoxSize;
        QString caption = Resolve(params_.checkBoxText);
        if (caption.isEmpty()) {
            caption = BuiltinCaption(IDX_CHECKBOX);
        }
        checkCaption_ = ResolveCaption(params_, IDX_CHECKBOX, caption);
        width = std::max(width, TextWidth(checkCaption_) + 40);
        checkBox_ = new QCheckBox(this);
        checkBox_->setObjectName(QStringLiteral("dontShowAgain"));
        checkBox_->setFixedSize(kCheckBoxSize, kCheckBoxSize);
        checkBox_->setChecked((params_.style & MBX_CHECKED) != 0);
        checkLabel_ = new QLabel(checkCaption_, this);
        checkLabel_->setObjectName(QStringLiteral("dontShowAgainText"));
        checkLabel_->setFont(font_);
        checkLabel_->setAttribute(Qt::WA_TranslucentBackground);
        checkLabel_->setBuddy(checkBox_);
    }

    row_ = BuildButtonRow(params_);
    CreateButtons();

    const int n = static_cast<int>(buttons_.size());
    width = std::max(width, kButtonBandMargin + n * (kButtonGap + buttonWidth_));
    buttonBand_ += buttonHeight_;
    width_ = width;
    height_ = headerBand_ + messageBand_ + buttonBand_;
    setFixedSize(width_, height_);
}

void CPPMessageBoxTemplate::CreateButtons() {
    const QFontMetrics metrics(font_);
    auto scaled = [&](const QString& caption) {
        return QSize(MulDiv(metrics.horizontalAdvance(caption), 80, 45),
                     MulDiv(metrics.height(), 23, 13));
    };
    buttonWidth_ = 80;
    buttonHeight_ = 23;
    for (const MessageBoxButton& button : row_.buttons) {
        QSize size = scaled(button.caption);
        if (button.id == IDX_MORE) {
            size = size.expandedTo(scaled(ResolveCaption(params_, IDX_LESS)));
        }
        buttonWidth_ = std::max(buttonWidth_, size.width());
        buttonHeight_ = std::max(buttonHeight_, size.height());
    }

    const bool disabling = params_.disableSeconds > 0;
    for (size_t i = 0; i < row_.buttons.size(); ++i) {
        const MessageBoxButton& spec = row_.buttons[i];
        auto* button = new QPushButton(spec.caption, this);
        button->setObjectName(QStringLiteral("button%1").arg(spec.id));
        button->setFont(font_);
        // Enter presses the button that has the focus, as in every dialog: a focused
        // button takes the default look while it holds the focus, and the box's own
        // default button gets it back when the focus moves to something that is not a
        // button.
        button->setAutoDefault(true);
        // Styles draw the focus ring in the highlight colour, which several looks make a
        // pale yellow that vanishes on the box's yellow shading: the buttons get a dark one.
        QPalette palette = button->palette();
        palette.setColor(QPalette::Highlight, QColor(0x15, 0x42, 0x8b));
        button->setPalette(palette);
        connect(button, &QPushButton::clicked, this, [this, id = spec.id] { OnCommand(id); });
        buttons_.push_back(button);
        originalCaptions_.push_back(spec.caption);

        const bool isDefault = static_cast<int>(i) == row_.defaultIndex;
        if (captionMode_) {
            button->setEnabled(spec.id == IDHELP);
            if (isDefault && spec.id == IDHELP) {
                button->setDefault(true);
            }
            continue;
        }
        if (!isDefault) {
            continue;
        }
        if (spec.id == IDHELP) {
            button->setDefault(true);
            if (params_.timeoutSeconds > 0 || disabling) {
                button->setText(QStringLiteral("%1 = %2").arg(spec.caption).arg(countdown_));
            }
            continue;
        }
        button->setDefault(!disabling);
        if (countdown_ != 0) {
            button->setText(QStringLiteral("%1 = %2").arg(spec.caption).arg(countdown_));
            button->setEnabled(!disabling);
        }
    }
}

void CPPMessageBoxTemplate::PlaceControls() {
    const int left = 0;
    const int right = width_;
    const int bottom = height_;
    const bool checkBelow = (params_.style & MBX_CHECKBOX_BELOW) != 0;
    const int n = static_cast<int>(buttons_.size());

    int top = bottom - kButtonBandMargin - buttonHeight_;
    if (checkBox_ != nullptr && checkBelow) {
        top -= kButtonBandMargin + kCheckBoxSize;
    }
    const int rowWidth = n * buttonWidth_ + (n - 1) * kButtonGap;
    int x = 0;
    switch (params_.buttonAlign) {
        case 0:
            x = left + kButtonBandMargin;
            break;
        case 1:
            x = right - kButtonBandMargin - rowWidth;
            break;
        default:
            x = left + (right - left - rowWidth) / 2;
            break;
    }
    for (QPushButton* button : buttons_) {
        button->setGeometry(x + 10, top, buttonWidth_ - 10, buttonHeight_ - 6);
        x += buttonWidth_ + 1;
    }

    if (checkBox_ != nullptr) {
        const int boxTop = checkBelow
                               ? bottom - kButtonBandMargin - kCheckBoxSize
                               : bottom - 2 * kButtonBandMargin - buttonHeight_ - kCheckBoxSize;
        checkBox_->move(left + kCheckBoxLeft, boxTop);
        // The caption keeps the box's top, but a font taller than the box would be cut:
        // centre it on the box instead.
        const int textHeight = std::max(kCheckBoxSize, QFontMetrics(font_).height());
        checkLabel_->setGeometry(left + kCheckBoxLeft + kCheckBoxSize + kCheckBoxSize / 2,
                                 boxTop - (textHeight - kCheckBoxSize) / 2,
                                 TextWidth(checkCaption_) + 2, textHeight);
    }
}

}  // namespace qff
