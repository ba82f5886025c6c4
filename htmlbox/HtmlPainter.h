#pragma once

#include <QFont>
#include <QRect>
#include <QString>
#include <cstdint>
#include <utility>
#include <vector>

#include "htmlbox/CPPDrawManager.h"
#include "htmlbox/ImageAttributes.h"
#include "htmlbox/TextStyle.h"

class QPainter;

namespace qff {

struct ResolvedPicture;

// One placed piece of a text run: its characters and the advance it takes, a justified
// line's share of the gap included.
using TextSegment = std::pair<QString, int>;

// The painting job of CPPHtmlDrawer: turns what the drawing pass has placed (text runs,
// rules, pictures, the boxes of tables and cells) into pixels. Where things go, and how
// big they are, is the drawer's layout; this class only paints at the places it is given,
// with the looks of the style it is given.
class HtmlPainter {
  public:
    explicit HtmlPainter(CPPDrawManager& manager) : manager_(manager) {}

    // Makes `font` and `textColour` the painter's for the text that follows. Opaque text
    // backgrounds are filled by PaintText itself, so the painter's background stays clear.
    void SelectFont(QPainter* dc, const QFont& font, ColorRef textColour);

    // A text run whose line box starts at (x, top): the opaque background, the segments
    // one after another on the baseline at top + ascent, and the overline.
    void PaintText(QPainter* dc, const TextStyle& style, int x, int top, int ascent, int fontHeight,
                   const std::vector<TextSegment>& segments, int drawnWidth);

    // A horizontal rule: a bar of `colour`.
    void PaintRule(QPainter* dc, const QRect& bar, ColorRef colour);

    // A picture of a bmp, icon or ilst tag (`id`) in `box`: the tag's hot style when the
    // link it is in is hovered, the solid disabled look when the drawer is disabled.
    void PaintPicture(QPainter* dc, int id, const QRect& box, const ImageAttributes& a,
                      const ResolvedPicture& picture, int index, bool hovered, bool enabled,
                      const ShadowSpec& shadow);

    // The background and frame of a table (its picture when it has no fill) or of a cell.
    void PaintBox(QPainter* dc, const QRect& box, const TextStyle& style, bool isCell);

  private:
    CPPDrawManager& manager_;
};

}  // namespace qff
