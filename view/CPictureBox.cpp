#include "view/CPictureBox.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QPainter>

#include "feedback/CallOnOwnThread.h"

#include <algorithm>
#include <optional>

namespace qff {

namespace {

// The caption under a picture: dark red on pale yellow, so it reads as a warning.
const QColor kCaptionBackground(255, 246, 214);
const QColor kCaptionText(153, 0, 0);
constexpr int kCaptionMargin = 4;

std::optional<QColor>& KeptSystemFace() {
    static std::optional<QColor> face;
    return face;
}

}  // namespace

QColor CPictureBox::SystemButtonFace() {
    return KeptSystemFace().value_or(QGuiApplication::palette().color(QPalette::Button));
}

void CPictureBox::KeepSystemFace() {
    if (!KeptSystemFace()) {
        KeptSystemFace() = QGuiApplication::palette().color(QPalette::Button);
    }
}

CPictureBox::CPictureBox(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("PictureBox"));
    setAttribute(Qt::WA_OpaquePaintEvent);
}

QString CPictureBox::MessageFor(PreviewState state) {
    switch (state) {
        case PreviewState::NoFiles:
            return QStringLiteral("No .odf file(s) is available\n in the list");
        case PreviewState::SelectToRepair:
            return QStringLiteral("Select .odf file(s)\n to repair");
        case PreviewState::Repairing:
            return QStringLiteral("Please wait while .odf file(s)\n are repairing....");
        case PreviewState::SelectToPreview:
            return QStringLiteral("Select .odf file(s)\n to see preview");
        case PreviewState::NoImage:
            return QStringLiteral("No image is present \n in the selected .odf file(s)");
        case PreviewState::NotRepaired:
            return QStringLiteral("Selected .odf file(s)\n is not repaired....");
        case PreviewState::Picture:
            break;
    }
    return {};
}

QImage CPictureBox::LoadPicture(const QString& path, bool* failed) {
    *failed = false;
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        return {};
    }
    // The reader refuses pictures whose decoded size is beyond its allocation limit,
    // so a huge picture ends as a failed decode, not as an exhausted memory.
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    QImage picture = reader.read();
    if (picture.isNull()) {
        *failed = true;
    }
    return picture;
}

void CPictureBox::SetPicture(const QString& path, PreviewState state) {
    bool failed = false;
    const QImage picture = LoadPicture(path, &failed);
    CallOnOwnThread(this, [&] { Apply(picture, failed, state, false, QString()); });
}

void CPictureBox::ShowPreview(const QString& path, PreviewState state) {
    ShowPreview(path, state, QString());
}

void CPictureBox::ShowPreview(const QString& path, PreviewState state, const QString& caption) {
    bool failed = false;
    const QImage picture = LoadPicture(path, &failed);
    CallOnOwnThread(this, [&] { Apply(picture, failed, state, true, caption); });
}

void CPictureBox::Apply(const QImage& picture, bool failed, PreviewState state, bool stretch,
                        const QString& caption) {
    state_ = state;
    picture_ = picture;
    failed_ = failed;
    caption_ = caption;
    if (stretch) {
        mode_ = DrawMode::Stretched;
    }
    update();
}

void CPictureBox::SetDrawMode(DrawMode mode) {
    mode_ = mode;
    update();
}

QRect CPictureBox::CaptionRect() const {
    if (caption_.isEmpty() || picture_.isNull()) {
        return {};
    }
    const int textWidth = std::max(1, width() - 2 * kCaptionMargin);
    const int textHeight =
        fontMetrics()
            .boundingRect(QRect(0, 0, textWidth, 1000), Qt::AlignLeft | Qt::TextWordWrap, caption_)
            .height();
    // Never more than half the box: the picture stays the larger part.
    const int h = std::min(textHeight + 2 * kCaptionMargin, height() / 2);
    return {0, height() - h, width(), h};
}

QSize CPictureBox::sizeHint() const {
    return {200, 150};
}

void CPictureBox::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    // The system's face, not the look's button colour: a dark look would otherwise put
    // the black message on dark grey.
    painter.fillRect(rect(), SystemButtonFace());

    if (picture_.isNull()) {
        if (!failed_) {
            // Black on the button face, whatever the look's text colour.
            painter.setPen(Qt::black);
            painter.drawText(QRect(10, 20, std::max(0, width() - 10), std::max(0, height() - 20)),
                             Qt::AlignLeft | Qt::AlignTop, MessageFor(state_));
        }
        return;
    }

    // A caption takes the bottom of the box; the picture gets what is left above it.
    const QRect caption = CaptionRect();
    const QRect area(0, 0, width(), height() - caption.height());
    if (!caption.isEmpty()) {
        painter.fillRect(caption, kCaptionBackground);
        painter.setPen(kCaptionText);
        painter.drawLine(caption.topLeft(), caption.topRight());
        painter.drawText(caption.adjusted(kCaptionMargin, kCaptionMargin, -kCaptionMargin, 0),
                         Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, caption_);
    }

    // The picture never covers its caption.
    painter.setClipRect(area);
    const QSize own = picture_.deviceIndependentSize().toSize();
    switch (mode_) {
        case DrawMode::Natural:
            painter.drawImage(QPoint(0, 0), picture_);
            break;
        case DrawMode::Centred:
            painter.drawImage(
                QPoint(width() / 2 - own.width() / 2, height() / 2 - own.height() / 2), picture_);
            break;
        case DrawMode::Stretched:
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawImage(area, picture_);
            break;
    }
}

}  // namespace qff
