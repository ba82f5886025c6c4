#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

#include "htmlbox/ImageEffects.h"
#include "htmlbox/TableLayout.h"

namespace qff {

// Column widths and row heights from the measured cells, taking cells by increasing span.
// A single cell widens its column to its cellWidth (and marks it fixed when the cell has a
// width); a spanning cell whose columns are narrower than its contentWidth adds
// (cellWidth - their sum) / span to each, the remainder to the last. Rows likewise with
// cellHeight, the remainder going to the first spanned row.
void ComputeSpanSizes(TableLayout& layout);

// Shares `extra` pixels among the columns without a fixed width, each in turn taking the
// amount left divided by the number of such columns left, so all of it is used.
void ShareExtraWidth(TableLayout& layout, int extra);

// Width of a table's frame: a double border takes three times its width.
int TableFrameWidth(LineStyle borderStyle, int borderWidth);

// Size of a table from its column widths and row heights: the frame on each side, the
// spacing around every cell and one pixel between neighbouring cells.
QSize NaturalTableSize(const TableLayout& layout, int spacing, int frame);

// Rectangle of the cell in `slot` (x = column, y = row) of a table whose cell area starts
// at `origin`, spanning its columns and rows (at least one, at most to the table's edge).
QRect CellRect(const TableLayout& layout, QPoint slot, int spacing, QPoint origin);

}  // namespace qff
