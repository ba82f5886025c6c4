/*
 * Paints the message box's band backgrounds and its lines and frames with a painter. FillArea
 * picks a fill from the effect: gradients go through PaintGradient, either over the whole
 * rectangle or over two halves. Texture effects go to FillTexture, and anything else becomes a
 * flat start colour. StrokeLine and StrokeFrame share one pen builder that maps each line style to
 * a dash pattern. NextRandom steps a linear congruential state kept in randState_.
 */
#include "htmlbox/CPPDrawManager.h"

#include <QPainter>
#include <QPen>
#include <algorithm>

namespace qff {

CPPDrawManager::~CPPDrawManager() = default;

int CPPDrawManager::NextRandom() {
    // The state wraps modulo 2^32; the result is bits 16 to 30, so it lies in 0..32767.
    randState_ = randState_ * 214013u + 2531011u;
    return static_cast<int>((randState_ >> 16) & 0x7FFF);
}

void CPPDrawManager::FillArea(QPainter* dc, const QRect& rect, FillEffect effect, ColorRef start,
                              ColorRef middle, ColorRef end, int granularity) {
    if (dc == nullptr || rect.isEmpty()) {
        return;
    }
    // Granularity is clamped to 0..255 before any texture sees it.
    granularity = std::clamp(granularity, 0, 255);
    // On an odd size the second half takes the extra pixel: a width of 101 gives a left half of 50
    // and a right half of 51.
    const int halfWidth = rect.width() / 2;
    const int halfHeight = rect.height() / 2;
    const QRect leftHalf(rect.left(), rect.top(), halfWidth, rect.height());
    const QRect rightHalf(rect.left() + halfWidth, rect.top(), rect.width() - halfWidth,
                          rect.height());
    const QRect topHalf(rect.left(), rect.top(), rect.width(), halfHeight);
    const QRect bottomHalf(rect.left(), rect.top() + halfHeight, rect.width(),
                           rect.height() - halfHeight);
    switch (effect) {
        case FillEffect::HGradient:
            PaintGradient(dc, rect, start, end, true);
            break;
        case FillEffect::VGradient:
            PaintGradient(dc, rect, start, end, false);
            break;
        case FillEffect::HCGradient:
            // The right half runs back from end to start, so both outer edges show start and the
            // centre shows end.
            PaintGradient(dc, leftHalf, start, end, true);
            PaintGradient(dc, rightHalf, end, start, true);
            break;
        case FillEffect::VCGradient:
            PaintGradient(dc, topHalf, start, end, false);
            PaintGradient(dc, bottomHalf, end, start, false);
            break;
        case FillEffect::ThreeHGradient:
            PaintGradient(dc, leftHalf, start, middle, true);
            PaintGradient(dc, rightHalf, middle, end, true);
            break;
        case FillEffect::ThreeVGradient:
            PaintGradient(dc, topHalf, start, middle, false);
            PaintGradient(dc, bottomHalf, middle, end, false);
            break;
        case FillEffect::Noise:
        case FillEffect::DiagShade:
        case FillEffect::HShade:
        case FillEffect::VShade:
        case FillEffect::HBump:
        case FillEffect::VBump:
        case FillEffect::SoftBump:
        case FillEffect::HardBump:
        case FillEffect::Metal:
            FillTexture(dc, rect, effect, start, middle, end, granularity);
            break;
        // None and any other effect not listed above fill the rectangle with the start colour
        // alone.
        default:
            dc->fillRect(rect, ToQColor(start));
            break;
    }
}

void CPPDrawManager::PaintGradient(QPainter* dc, const QRect& rect, ColorRef from, ColorRef to,
                                   bool horizontal) {
    if (dc == nullptr || rect.isEmpty()) {
        return;
    }
    // Band k covers k * length / 64 up to (k + 1) * length / 64. The length is kept in long long
    // so the product cannot overflow.
    const long long length = horizontal ? rect.width() : rect.height();
    for (int k = 0; k < 64; ++k) {
        const int begin = static_cast<int>((k * length) / 64);
        const int stop = static_cast<int>(((k + 1) * length) / 64);
        // Short sides leave some bands empty: with a length of 10, band 0 runs from 0 to 0 and is
        // skipped.
        if (stop <= begin) {
            continue;
        }
        // The weights move in 64 steps. k = 0 gives exactly from, and k = 63 gives (from + 63 *
        // to) / 64.
        const int red = (RedOf(from) * (64 - k) + RedOf(to) * k) / 64;
        const int green = (GreenOf(from) * (64 - k) + GreenOf(to) * k) / 64;
        const int blue = (BlueOf(from) * (64 - k) + BlueOf(to) * k) / 64;
        const QRect band = horizontal
                               ? QRect(rect.left() + begin, rect.top(), stop - begin, rect.height())
                               : QRect(rect.left(), rect.top() + begin, rect.width(), stop - begin);
        dc->fillRect(band, QColor(red, green, blue));
    }
}

namespace {

QPen MakePen(int width, ColorRef colour, LineStyle lineStyle) {
    QPen pen(ToQColor(colour));
    pen.setWidth(width);
    pen.setCapStyle(Qt::SquareCap);
    pen.setJoinStyle(Qt::MiterJoin);
    switch (lineStyle) {
        case LineStyle::Dashed:
            // Dash and gap lengths are counted in pen widths.
            pen.setDashPattern({3.0, 1.0});
            break;
        case LineStyle::Dotted:
            // Flat caps keep a dot to one width, so the one-width gaps stay open.
            pen.setCapStyle(Qt::FlatCap);
            pen.setDashPattern({1.0, 1.0});
            break;
        case LineStyle::DashDot:
            pen.setDashPattern({3.0, 1.0, 1.0, 1.0});
            break;
        case LineStyle::DashDotDot:
            pen.setDashPattern({3.0, 1.0, 1.0, 1.0, 1.0, 1.0});
            break;
        // Solid, Double and any other style draw a plain solid line.
        default:
            pen.setStyle(Qt::SolidLine);
            break;
    }
    return pen;
}

void DrawPolyline(QPainter* dc, const QPen& pen, const QPoint& a, const QPoint& b,
                  const QPoint& c) {
    dc->setPen(pen);
    const QPoint points[3] = {a, b, c};
    dc->drawPolyline(points, 3);
}

}  // namespace

void CPPDrawManager::StrokeLine(QPainter* dc, int x1, int y1, int x2, int y2, int width,
                                ColorRef colour, LineStyle lineStyle) {
    if (dc == nullptr || width < 1) {
        return;
    }
    // Save and restore bracket the changes to pen and antialiasing, so the caller's painter state
    // is unchanged afterwards.
    dc->save();
    dc->setRenderHint(QPainter::Antialiasing, false);
    const QPen pen = MakePen(width, colour, lineStyle);
    dc->setPen(pen);
    dc->drawLine(x1, y1, x2, y2);
    if (lineStyle == LineStyle::Double) {
        // A tie counts as horizontal. With a width of 1, the second line lies 2 pixels below,
        // leaving a one-pixel gap.
        const bool horizontal = std::abs(x2 - x1) >= std::abs(y2 - y1);
        const int gap = 2 * width;
        if (horizontal) {
            dc->drawLine(x1, y1 + gap, x2, y2 + gap);
        } else {
            dc->drawLine(x1 + gap, y1, x2 + gap, y2);
        }
    }
    dc->restore();
}

void CPPDrawManager::StrokeFrame(QPainter* dc, const QRect& rect, ColorRef light, ColorRef dark,
                                 LineStyle lineStyle, int width) {
    if (dc == nullptr || width <= 0 || rect.isEmpty()) {
        return;
    }
    dc->save();
    dc->setRenderHint(QPainter::Antialiasing, false);
    const int passes = lineStyle == LineStyle::Double ? 2 : 1;
    for (int pass = 0; pass < passes; ++pass) {
        // The second pass of a double frame sits 2 * width inside the first; it stops once the
        // inset rectangle collapses.
        const int inset = pass * 2 * width;
        const QRect r = rect.adjusted(inset, inset, -inset, -inset);
        if (r.width() <= 0 || r.height() <= 0) {
            break;
        }
        // A pen of width w centred on c covers the pixels c - w / 2 .. c - w / 2 + w - 1:
        // each edge takes the w pixels just inside the rectangle.
        const int half = width / 2;
        const int left = r.left() + half;
        const int top = r.top() + half;
        // Worked example with left 0, right 9 and width 3: half is 1, so the left stroke is
        // centred at 1 and covers 0..2. The right stroke is centred at 9 - 2 + 1 = 8 and covers
        // 7..9.
        const int right = r.right() - (width - 1) + half;
        const int bottom = r.bottom() - (width - 1) + half;
        const QPen lightPen = MakePen(width, light, lineStyle);
        // The light pen draws the left and top edges, and the dark pen draws the right and bottom
        // edges.
        DrawPolyline(dc, lightPen, QPoint(left, bottom), QPoint(left, top), QPoint(right, top));
        // When both colours match, the light pen is reused instead of building a second one.
        const QPen darkPen = light == dark ? lightPen : MakePen(width, dark, lineStyle);
        DrawPolyline(dc, darkPen, QPoint(right, top), QPoint(right, bottom), QPoint(left, bottom));
    }
    dc->restore();
}

}  // namespace qff
