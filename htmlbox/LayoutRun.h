#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QString>
#include <vector>

#include "htmlbox/LineInfo.h"
#include "htmlbox/TextStyle.h"

class QPainter;

namespace qff {

// What one pass of CPPHtmlDrawer over its text needs: the measuring pass records lines and
// tables, the drawing pass replays them. A run starts fresh for every pass, so nothing of
// one pass leaks into the next.
struct LayoutRun {
    LayoutRun(QPainter* painter, bool measuringPass, int bottom);

    QPainter* dc;
    bool measuring;     // recording geometry rather than painting
    int visibleBottom;  // below this nothing can show; INT32_MAX when measuring, so the
                        // measuring pass never stops early
    int dpiY = 96;

    // styles and the font they select
    TextStyle style;
    std::vector<TextStyle> styleStack;
    int ignoredOpenTags = 0;
    QFont font;
    QString fontKey;
    QFontMetrics metrics{QFont()};

    // counters that tie the drawing pass to what the measuring pass recorded
    int lineIndex = 0;  // next LineInfo to replay (drawing pass)
    int tableCounter = -1;
    int linkCounter = -1;
    int animationCounter = -1;
    bool topLevel = true;  // laying out the document's own blocks, not a table cell

    // the text block being laid out
    int blockLeft = 0;
    int blockWidth = 0;     // rectangle width (alignment, percentages)
    int wrapWidth = 0;      // width at which runs wrap, 0 for none
    int measuredWidth = 0;  // widest line of the block (measuring pass)
    int y = 0;              // top of the current line
    int x = 0;              // drawing position on the current line
    int lineUsed = 0;       // width taken on the current line, without justification
    bool lineHasContent = false;
    LineInfo line;         // the line being measured, or the one being replayed
    int justifyExtra = 0;  // pixels still to spread over the line's spaces
    int justifySpaces = 0;
};

}  // namespace qff
