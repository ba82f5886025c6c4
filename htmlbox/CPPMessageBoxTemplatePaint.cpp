// Painting, separators and links of the message box.

#include <QApplication>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPalette>
#include <algorithm>

#include "htmlbox/CPPMessageBoxTemplate.h"
#include "htmlbox/ShowHtmlMessageBox.h"

namespace qff {

namespace {

// Colours come from the application palette's active group, not from the box's own palette, so
// plain fills and separators follow the running style.
QColor PaletteColour(QPalette::ColorRole role) {
    return QApplication::palette().color(QPalette::Active, role);
}

}  // namespace

// The header's drawing rectangle is the header band inset by kHtmlMargin on every side; e.g.
// width_ 300 and headerBand_ 60 give QRect(14, 14, 272, 32).
QRect CPPMessageBoxTemplate::HeaderRect() const {
    return QRect(kHtmlMargin, kHtmlMargin, width_ - 2 * kHtmlMargin, headerBand_ - 2 * kHtmlMargin);
}

QRect CPPMessageBoxTemplate::MessageRect() const {
    return QRect(kHtmlMargin, headerBand_ + kHtmlMargin, width_ - 2 * kHtmlMargin,
                 messageBand_ - 2 * kHtmlMargin);
}

// Only the top is inset by a margin, so the rectangle ends at the bottom of the More band and is
// one kHtmlMargin taller than the measured text.
QRect CPPMessageBoxTemplate::MoreRect() const {
    // The open band lies at the bottom of the client area.
    return QRect(kHtmlMargin, height_ + kHtmlMargin, width_ - 2 * kHtmlMargin,
                 moreBand_ - kHtmlMargin);
}

// Bands come in header, message, More order, and bands of height zero are skipped. The More band
// is listed only while open, so its links neither paint nor react to hover or clicks when closed.
std::vector<std::pair<MessageBoxMarkup*, QRect>> CPPMessageBoxTemplate::ActiveBands() const {
    std::vector<std::pair<MessageBoxMarkup*, QRect>> bands;
    if (headerBand_ != 0) {
        bands.emplace_back(header_.markup.get(), HeaderRect());
    }
    if (messageBand_ != 0) {
        bands.emplace_back(message_.markup.get(), MessageRect());
    }
    if (moreBand_ != 0 && moreOpen_) {
        bands.emplace_back(more_.markup.get(), MoreRect());
    }
    return bands;
}

// An empty rectangle draws nothing. With no fill effect, the band takes the palette's Button
// colour; otherwise drawManager_ paints the effect with the area's three colours.
void CPPMessageBoxTemplate::FillBand(QPainter& p, const QRect& rect, const AreaStyle& area) {
    if (rect.isEmpty()) {
        return;
    }
    if (area.backgroundEffect == FillEffect::None) {
        p.fillRect(rect, PaletteColour(QPalette::Button));
        return;
    }
    drawManager_.FillArea(&p, rect, area.backgroundEffect, area.startColour, area.midColour,
                          area.endColour, 0);
}

void CPPMessageBoxTemplate::DrawSeparator(QPainter& p, const AreaStyle& area, int left, int right,
                                          int y) {
    // Style 0 draws nothing, 1 draws an etched line two rows tall (y and y + 1), 2 draws black,
    // and any other value draws white; lines stop kSeparatorGap short of both ends.
    if (area.separatorStyle == 0) {
        return;
    }
    const int lineLeft = left + kSeparatorGap;
    const int lineRight = right - kSeparatorGap;
    auto drawLine = [&](int from, int to) {
        // A caption wider than the space leaves no room for a line, and then only the caption is
        // drawn.
        if (to <= from) {
            return;
        }
        switch (area.separatorStyle) {
            case 1:  // etched: a shadow line over a highlight line
                p.fillRect(QRect(from, y, to - from, 1), PaletteColour(QPalette::Mid));
                p.fillRect(QRect(from, y + 1, to - from, 1), PaletteColour(QPalette::Light));
                break;
            case 2:
                p.fillRect(QRect(from, y, to - from, 1), Qt::black);
                break;
            default:
                p.fillRect(QRect(from, y, to - from, 1), Qt::white);
                break;
        }
    };

    const QString text = Resolve(area.separatorText);
    if (text.isEmpty()) {
        drawLine(lineLeft, lineRight);
        return;
    }
    p.save();
    p.setFont(font_);
    const QFontMetrics metrics(font_);
    const int textWidth = metrics.horizontalAdvance(text);
    int textLeft = lineLeft;
    // Align 1 puts the caption at the right and 2 centres it; any other value leaves it at the
    // left. E.g. lineLeft 5, lineRight 295, textWidth 90 centred gives textLeft 5 + (290 - 90) / 2
    // = 105.
    if (area.separatorAlign == 1) {
        textLeft = lineRight - textWidth;
    } else if (area.separatorAlign == 2) {
        textLeft = lineLeft + (lineRight - lineLeft - textWidth) / 2;
    }
    const int textTop = y - metrics.height() / 2;
    // The embossed look of disabled text: a highlight one pixel down and right, the
    // shadow colour over it.
    const QRect textRect(textLeft, textTop, textWidth, metrics.height());
    p.setPen(PaletteColour(QPalette::Light));
    p.drawText(textRect.translated(1, 1), Qt::AlignLeft | Qt::AlignVCenter, text);
    p.setPen(PaletteColour(QPalette::Dark));
    p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, text);
    p.restore();
    // Lines run on whichever side is away from the caption, kSeparatorGap clear of it: right of a
    // left caption, left of a right one, and both sides of a centred one.
    if (area.separatorAlign != 1) {
        drawLine(textLeft + textWidth + kSeparatorGap, lineRight);
    }
    if (area.separatorAlign != 0) {
        drawLine(lineLeft, textLeft - kSeparatorGap);
    }
}

void CPPMessageBoxTemplate::RenderBackground() {
    // Rendered once at full height (the More band included), so opening the band only
    // reveals what is already there.
    const int fullHeight = height_ + moreBand_;
    // At least one row keeps the image valid even if every band height were zero.
    background_ = QImage(width_, std::max(1, fullHeight), QImage::Format_RGB32);
    QPainter p(&background_);
    FillBand(p, background_.rect(), params_.windowArea);

    // The window fill covers everything first; header and button bands repaint only when they have
    // an effect of their own. The header separator sits at headerBand_ - 2, so an etched line
    // fills the band's last two rows (58 and 59 for a band of 60).
    if (headerBand_ != 0) {
        const QRect header(0, 0, width_, headerBand_);
        if (params_.headerArea.backgroundEffect != FillEffect::None) {
            FillBand(p, header, params_.headerArea);
        }
        DrawSeparator(p, params_.headerArea, 0, width_, headerBand_ - 2);
    }
    const int buttonTop = headerBand_ + messageBand_;
    if (params_.controlArea.backgroundEffect != FillEffect::None) {
        FillBand(p, QRect(0, buttonTop, width_, buttonBand_), params_.controlArea);
    }
    DrawSeparator(p, params_.controlArea, 0, width_, buttonTop);
    if (moreBand_ != 0) {
        FillBand(p, QRect(0, height_, width_, moreBand_), params_.moreArea);
        DrawSeparator(p, params_.moreArea, 0, width_, height_);
    }
}

void CPPMessageBoxTemplate::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    p.setClipRegion(event->region());
    // The precomputed background is drawn first; the markup drawers then paint text and links over
    // it.
    p.drawImage(0, 0, background_);
    p.setFont(font_);
    for (const auto& [markup, rect] : ActiveBands()) {
        markup->Draw(rect, &p);
    }
}

void CPPMessageBoxTemplate::RepaintHtmlBands() {
    // Only the HTML bands change with the hovered link; the buttons are left alone.
    QRegion region;
    if (headerBand_ != 0) {
        region += QRect(0, 0, width_, headerBand_);
    }
    // An empty message band adds an empty rectangle, which leaves the region unchanged.
    region += QRect(0, headerBand_, width_, messageBand_);
    if (moreOpen_) {
        region += QRect(0, height_, width_, moreBand_);
    }
    update(region);
}

void CPPMessageBoxTemplate::mouseMoveEvent(QMouseEvent* event) {
    bool overLink = false;
    for (const auto& band : ActiveBands()) {
        // The call comes before the ||, so every band is told about the pointer even after one
        // reports a link, letting the others drop a stale hover.
        overLink = band.first->TrackLinkHover(event->position().toPoint()) || overLink;
    }
    setCursor(overLink ? Qt::PointingHandCursor : Qt::ArrowCursor);
    QDialog::mouseMoveEvent(event);
}

void CPPMessageBoxTemplate::leaveEvent(QEvent* event) {
    for (const auto& band : ActiveBands()) {
        // A point outside every band clears each band's hovered link.
        band.first->TrackLinkHover(QPoint(-1, -1));
    }
    unsetCursor();
    QDialog::leaveEvent(event);
}

void CPPMessageBoxTemplate::mousePressEvent(QMouseEvent* event) {
    // The first band with a link under a left click consumes the click; a failed follow with a
    // non-empty target is reported. Clicks away from links go on to QDialog.
    if (event->button() == Qt::LeftButton) {
        for (const auto& band : ActiveBands()) {
            const int index = band.first->FindLinkAt(event->position().toPoint());
            if (index >= 0) {
                const QString target = band.first->HrefTarget(index);
                if (!band.first->FollowLink(index) && !target.isEmpty()) {
                    ReportLinkFailure(target);
                }
                return;
            }
        }
    }
    QDialog::mousePressEvent(event);
}

void CPPMessageBoxTemplate::ReportLinkFailure(const QString& target) {
    // The report is a separate box owned by this one, with the same caption and window shading.
    // The target is escaped so that it shows as text inside the markup.
    MessageBoxParams params;
    InitMessageBoxParams(params);
    params.owner = this;
    params.caption = caption_;
    params.windowArea = params_.windowArea;
    params.text = QStringLiteral("This link could not be opened:<br>") + EscapeHtmlText(target);
    params.style = MB_OK | MB_ICONEXCLAMATION;
    ShowHtmlMessageBox(params);
}

}  // namespace qff
