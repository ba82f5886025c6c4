/*
 * Paints what the drawing pass has placed: text runs with their background and overline, rules,
 * pictures, and the boxes of tables and cells. Text and rules go straight to the QPainter.
 * Pictures, fills, tiled backgrounds and frames go to the shared CPPDrawManager. PaintText sets
 * the pen again from its style, so a run's colour does not depend on the last SelectFont.
 */
#include "htmlbox/HtmlPainter.h"

#include <QImage>
#include <QPainter>

#include "htmlbox/ColorRefQt.h"
#include "htmlbox/HtmlTagTable.h"
#include "htmlbox/HtmlValues.h"
#include "htmlbox/ResolvedPicture.h"

namespace qff {

namespace {

// A table's background picture: a resource id when it starts with a digit, else a file.
QString BackgroundPath(const QString& reference) {
    // A leading digit selects a resource: "12" becomes ResourcePath(12), while any other reference
    // is used unchanged as a file path.
    if (!reference.isEmpty() && reference.at(0).isDigit()) {
        return ResourcePath(ParseInteger(reference));
    }
    return reference;
}

// True for a fill FillArea draws; negative numbers (transparent among them) draw none.
bool HasFill(FillEffect effect) {
    // None is -1, so it fails this test; numbers above Metal still pass and get FillArea's default
    // fill.
    return static_cast<int>(effect) >= 0;
}

}  // namespace

void HtmlPainter::SelectFont(QPainter* dc, const QFont& font, ColorRef textColour) {
    dc->setFont(font);
    dc->setPen(ToQColor(textColour));
    dc->setBackgroundMode(Qt::TransparentMode);
}

void HtmlPainter::PaintText(QPainter* dc, const TextStyle& style, int x, int top, int ascent,
                            int fontHeight, const std::vector<TextSegment>& segments,
                            int drawnWidth) {
    if (style.backMode == TextStyle::kBackOpaque) {
        dc->fillRect(QRect(x, top, drawnWidth, fontHeight), ToQColor(style.backColour));
    }
    dc->setPen(ToQColor(style.textColour));
    int left = x;
    // Each segment starts where the previous advance ended: ("ab", 12) and ("cd", 10) at x = 5 are
    // drawn at 5 and 17. Justification gaps therefore come from the advances, not from the text.
    for (const auto& [segment, advance] : segments) {
        dc->drawText(QPoint(left, top + ascent), segment);
        left += advance;
    }
    if (style.overline && drawnWidth > 0) {
        // Weights of 700 and above get a two-pixel overline, lighter ones one pixel. It sits at
        // the top of the line box.
        const int thickness = style.fontWeight >= 700 ? 2 : 1;
        dc->fillRect(QRect(x, top, drawnWidth, thickness), ToQColor(style.textColour));
    }
}

void HtmlPainter::PaintRule(QPainter* dc, const QRect& bar, ColorRef colour) {
    dc->fillRect(bar, ToQColor(colour));
}

void HtmlPainter::PaintPicture(QPainter* dc, int id, const QRect& box, const ImageAttributes& a,
                               const ResolvedPicture& p, int index, bool hovered, bool enabled,
                               const ShadowSpec& shadow) {
    std::uint32_t effect = hovered ? a.hotStyle : a.style;
    if (!enabled) {
        // Only the low byte of colour effects is replaced, so shadow and invert bits survive:
        // style 0x0103 becomes 0x0108 when disabled.
        effect = (effect & ~0xFFu) | IMG_SOLID;
    }
    const int x = box.left();
    const int y = box.top();
    const int width = box.width();
    const int height = box.height();
    if (id == TAG_ICON) {
        manager_.PaintIcon(dc, x, y, width, height, p.icon, effect, shadow);
    } else if (id == TAG_BMP) {
        manager_.PaintBitmap(dc, x, y, width, height, p.bitmap, a.useMask, a.maskColour, effect,
                             shadow);
    } else {
        // Any other id is drawn as one cell of a picture list, chosen by index and sized by the
        // picture's cell width and height.
        manager_.PaintListCell(dc, x, y, width, height, p.bitmap, index, p.cellWidth, p.cellHeight,
                               a.useMask, a.maskColour, effect, shadow);
    }
}

void HtmlPainter::PaintBox(QPainter* dc, const QRect& box, const TextStyle& style, bool isCell) {
    // A table shows its background picture when it has no fill; cells have no picture.
    if (!isCell && style.backEffect == FillEffect::None && !style.backImage.isEmpty()) {
        const QImage tile = ReadPicture(BackgroundPath(style.backImage));
        manager_.TileBitmap(dc, box, tile, tile.width(), tile.height());
    } else if (HasFill(style.backEffect)) {
        manager_.FillArea(dc, box, style.backEffect, style.backColour, style.backMidColour,
                          style.backEndColour, 5);
    }
    // The table's frame is lit from the top left, a cell's (one pixel) from the bottom right.
    if (isCell && style.borderStyle != LineStyle::None) {
        // A cell's frame passes the dark colour first and always has width 1 whatever borderWidth
        // says.
        manager_.StrokeFrame(dc, box, style.borderDarkColour, style.borderLightColour,
                             style.borderStyle, 1);
    } else if (!isCell && style.borderWidth >= 1 && style.borderStyle != LineStyle::None) {
        manager_.StrokeFrame(dc, box, style.borderLightColour, style.borderDarkColour,
                             style.borderStyle, style.borderWidth);
    }
}

}  // namespace qff
