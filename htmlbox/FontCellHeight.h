#pragma once

#include <QFont>

class QPaintDevice;

namespace qff {

// Font heights in this program's layouts and style sheets are cell heights: the height
// of a line of text, ascent plus descent, as the layouts were drawn for. The toolkit
// sizes a font by its em, which is smaller (about 86 % of the cell for the faces used
// here). This gives font the largest pixel size whose cell, as measured on device
// (the screen when null), is at most cellHeight: exactly cellHeight wherever the
// face's metrics allow it, otherwise one pixel less. Every other property of font
// stays. A cellHeight below 1 counts as 1.
QFont FontOfCellHeight(QFont font, int cellHeight, const QPaintDevice* device = nullptr);

}  // namespace qff
