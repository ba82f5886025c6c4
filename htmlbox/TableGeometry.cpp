/*
 * Lays out table geometry in three steps. ComputeSpanSizes fills columnWidths, rowHeights and
 * fixedColumns from the measured cells. ShareExtraWidth then widens the flexible columns.
 * NaturalTableSize and CellRect read those sizes afterwards, so they must run after both. Sizes go
 * into long long sums and are capped at ten times kMaxLength before narrowing back to int.
 */
#include "htmlbox/TableGeometry.h"

#include <QPoint>
#include <algorithm>
#include <map>
#include <vector>

#include "htmlbox/HtmlValues.h"

namespace qff {

void ComputeSpanSizes(TableLayout& layout) {
    const int rows = layout.rows;
    const int columns = layout.columns;
    // Column widths, then row heights, taking cells by increasing span.
    std::map<int, std::vector<QPoint>> byColSpan;
    std::map<int, std::vector<QPoint>> byRowSpan;
    for (const QPoint& slot : layout.cellSlots) {
        // Slots with a negative column are skipped.
        if (slot.x() >= 0) {
            const CellLayout& c = layout.At(slot.y(), slot.x());
            byColSpan[c.colSpan].push_back(slot);
            byRowSpan[c.rowSpan].push_back(slot);
        }
    }
    for (const auto& [span, spanCells] : byColSpan) {
        for (const QPoint& slot : spanCells) {
            const CellLayout& c = layout.At(slot.y(), slot.x());
            const int first = slot.x();
            // A span reaching past the table's edge is cut there, so n can be smaller than span.
            const int last = std::min(columns, first + span);
            if (span == 1) {
                layout.columnWidths[first] = std::max(layout.columnWidths[first], c.cellWidth);
                if (c.fixedWidth) {
                    layout.fixedColumns[first] = true;
                }
                continue;
            }
            long long sum = 0;
            for (int j = first; j < last; ++j) {
                sum += layout.columnWidths[j];
            }
            if (sum < c.contentWidth) {
                // A span-2 cell with cellWidth 101 over columns 30 and 40 gives diff 31: each
                // column gets 15 and the last one the odd 1.
                const int diff = static_cast<int>(c.cellWidth - sum);
                const int n = last - first;
                for (int j = first; j < last; ++j) {
                    layout.columnWidths[j] += diff / n;
                    // Every spanned column takes this cell's fixed flag, true or false.
                    layout.fixedColumns[j] = c.fixedWidth;
                }
                layout.columnWidths[last - 1] += diff % n;
            }
        }
    }
    for (const auto& [span, spanCells] : byRowSpan) {
        for (const QPoint& slot : spanCells) {
            const CellLayout& c = layout.At(slot.y(), slot.x());
            const int first = slot.y();
            const int last = std::min(rows, first + span);
            if (span == 1) {
                layout.rowHeights[first] = std::max(layout.rowHeights[first], c.cellHeight);
                continue;
            }
            long long sum = 0;
            for (int j = first; j < last; ++j) {
                sum += layout.rowHeights[j];
            }
            if (sum < c.cellHeight) {
                const int diff = static_cast<int>(c.cellHeight - sum);
                const int n = last - first;
                for (int j = first; j < last; ++j) {
                    layout.rowHeights[j] += diff / n;
                }
                // Rows put the remainder on the first spanned row, unlike columns.
                layout.rowHeights[first] += diff % n;
            }
        }
    }
}

void ShareExtraWidth(TableLayout& layout, int extra) {
    int missing = extra;
    int flexible =
        static_cast<int>(std::count(layout.fixedColumns.begin(), layout.fixedColumns.end(), false));
    // With extra 10 and three flexible columns the shares are 3, 3 and 4; a negative extra is
    // shared the same way, and nothing changes when all columns are fixed.
    for (int c = 0; c < layout.columns && flexible > 0; ++c) {
        if (!layout.fixedColumns[c]) {
            const int add = missing / flexible;
            layout.columnWidths[c] += add;
            missing -= add;
            --flexible;
        }
    }
}

namespace {

// Offset of the first of `sizes` past `first` entries.
int OffsetOf(const std::vector<int>& sizes, int first, int spacing) {
    long long offset = spacing;
    for (int i = 0; i < first; ++i) {
        // With widths {50, 30} and spacing 2, column 1 starts at 2 + 50 + 2 + 1 = 55.
        offset += sizes[i] + spacing + 1;
    }
    return static_cast<int>(std::min<long long>(offset, kMaxLength * 10LL));
}

// Extent of `count` of `sizes` from `first`, with the spacing between them.
int ExtentOf(const std::vector<int>& sizes, int first, int count, int spacing) {
    // Two columns {50, 30} with spacing 2 span 1 * 3 + 80 = 83 pixels.
    long long extent = static_cast<long long>(count - 1) * (spacing + 1);
    for (int i = first; i < first + count; ++i) {
        extent += sizes[i];
    }
    return static_cast<int>(std::min<long long>(extent, kMaxLength * 10LL));
}

}  // namespace

int TableFrameWidth(LineStyle borderStyle, int borderWidth) {
    return borderStyle == LineStyle::Double ? 3 * borderWidth : borderWidth;
}

QSize NaturalTableSize(const TableLayout& layout, int spacing, int frame) {
    // Widths {50, 30}, spacing 2 and frame 1 give 2 + 1 + 2 + 52 + 32 = 89, matching CellRect's
    // last edge at 85 plus spacing and frame.
    long long width = spacing + layout.columns - 1 + 2LL * frame;
    long long height = spacing + layout.rows - 1 + 2LL * frame;
    for (int w : layout.columnWidths) {
        width += w + spacing;
    }
    for (int h : layout.rowHeights) {
        height += h + spacing;
    }
    return QSize(static_cast<int>(std::clamp<long long>(width, 0, kMaxLength * 10LL)),
                 static_cast<int>(std::clamp<long long>(height, 0, kMaxLength * 10LL)));
}

QRect CellRect(const TableLayout& layout, QPoint slot, int spacing, QPoint origin) {
    const CellLayout& c = layout.At(slot.y(), slot.x());
    // A span is forced into 1 through the columns left, so a zero or oversized span still yields a
    // rectangle inside the table.
    const int spanX = std::clamp(c.colSpan, 1, layout.columns - slot.x());
    const int spanY = std::clamp(c.rowSpan, 1, layout.rows - slot.y());
    return QRect(origin.x() + OffsetOf(layout.columnWidths, slot.x(), spacing),
                 origin.y() + OffsetOf(layout.rowHeights, slot.y(), spacing),
                 ExtentOf(layout.columnWidths, slot.x(), spanX, spacing),
                 ExtentOf(layout.rowHeights, slot.y(), spanY, spacing));
}

}  // namespace qff
