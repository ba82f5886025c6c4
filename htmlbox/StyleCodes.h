#pragma once

namespace qff {

// How the pieces of a line share its width: the line's free space goes before it
// (Right), half before it (Center), or between its words (Justify, wrapped lines only).
enum class TextAlign : int {
    Left = 0,
    Center = 1,
    Right = 2,
    Justify = 3,
};

// Where a piece sits in the height of its line, or a cell's content in its cell.
enum class VerticalAlign : int {
    Top = 0,
    Middle = 1,
    Bottom = 2,
    Baseline = 3,
};

}  // namespace qff
