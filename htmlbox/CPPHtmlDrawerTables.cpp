// Tables of CPPHtmlDrawer: structure, measured geometry and drawing.
#include <QPainter>
#include <algorithm>

#include "htmlbox/CPPHtmlDrawer.h"
#include "htmlbox/HtmlTableScanner.h"
#include "htmlbox/HtmlTokenizer.h"
#include "htmlbox/TableGeometry.h"
#include "htmlbox/VerticalOffset.h"

namespace qff {

namespace {

// Upper bound for a parsed colspan or rowspan, and for the number of columns that any one row can
// add to a table.
constexpr int kMaxSpan = 1000;
// 1 << 20 is 1,048,576 slots. TableGrid gives no grid to a table whose row count times column
// count is larger than this.
constexpr long long kMaxTableSlots = 1 << 20;

// Clamps a span attribute into 1..kMaxSpan, so a parsed value below 1 becomes 1 and one above 1000
// becomes 1000.
int SpanValue(const QString& value) {
    return std::clamp(ParseInteger(value), 1, kMaxSpan);
}

// Only colspan is read. If the attribute appears more than once the last one wins, and a cell
// without it spans one column.
int ColSpanOf(const QString& attributes) {
    int span = 1;
    for (const auto& [name, value] : ReadAttributes(attributes)) {
        if (name == QLatin1String("colspan")) {
            span = SpanValue(value);
        }
    }
    return span;
}

// Maps a bgeffect name to its position in kNames, which is cast straight to FillEffect, so the
// order of this table must match the enum's numbering. "transparent" turns the fill off, and an
// unknown word keeps the current effect.
FillEffect EffectNumber(const QString& value, FillEffect current) {
    static const char* const kNames[] = {"solid",      "hgradient",  "vgradient",  "hcgradient",
                                         "vcgradient", "3hgradient", "3vgradient", "noise",
                                         "diagshade",  "hshade",     "vshade",     "hbump",
                                         "vbump",      "softbump",   "hardbump",   "metal"};
    if (value == QLatin1String("transparent")) {
        return FillEffect::None;
    }
    // 16 is the number of entries in kNames.
    for (int i = 0; i < 16; ++i) {
        if (value == QLatin1String(kNames[i])) {
            return static_cast<FillEffect>(i);
        }
    }
    // Any other number is kept: FillArea fills it with the start colour.
    if (!value.isEmpty() && (value.at(0).isDigit() || value.at(0) == QLatin1Char('-'))) {
        // A leading '-' is accepted as well, so negative numbers also pass through the cast
        // unchanged.
        return static_cast<FillEffect>(ParseInteger(value));
    }
    return current;
}

}  // namespace

// Applies table, tr or td attributes to the live style in run_. Three attributes are read only for
// the table itself: cellpadding, cellspacing and background. Span values are written only when the
// caller passes a pointer. After the loop the border is normalised. For example, <table border=0>
// ends with no border, and <td border=3> ends as a 1-pixel border because it is not a table. A
// non-solid border style is also forced to width 1.
void CPPHtmlDrawer::ReadTableAttributes(const QString& attributes, bool isTable, int* colSpan,
                                        int* rowSpan) {
    TextStyle& s = run_->style;
    // The context is taken once, from the style as it stood before any of these attributes changed
    // it.
    const LengthContext context = CurrentLengthContext();
    for (const auto& [name, value] : ReadAttributes(attributes)) {
        if (isTable && name == QLatin1String("cellpadding")) {
            s.cellPadding = ParseLength(value, s.cellPadding, context);
        } else if (isTable && name == QLatin1String("cellspacing")) {
            s.cellSpacing = ParseLength(value, s.cellSpacing, context);
        } else if (isTable && name == QLatin1String("background")) {
            if (enabled_) {
                s.backImage = value;
            }
        } else if (name == QLatin1String("rowspan")) {
            if (rowSpan != nullptr) {
                *rowSpan = SpanValue(value);
            }
        } else if (name == QLatin1String("colspan")) {
            if (colSpan != nullptr) {
                *colSpan = SpanValue(value);
            }
        } else if (name == QLatin1String("border")) {
            // A border width of 0 switches the border off. A non-zero width turns a missing border
            // style into Solid and keeps any other style as it is.
            s.borderWidth = ParseLength(value, s.borderWidth, context);
            if (s.borderWidth == 0) {
                s.borderStyle = LineStyle::None;
            } else if (s.borderStyle == LineStyle::None) {
                s.borderStyle = LineStyle::Solid;
            }
        } else if (name == QLatin1String("borderstyle")) {
            ApplyDeclaration(QStringLiteral("border-style"), value.toLower());
        } else if (name == QLatin1String("bordercolor")) {
            SetColour(s.borderLightColour, value);
            SetColour(s.borderDarkColour, value);
        } else if (name == QLatin1String("bordercolorlight")) {
            SetColour(s.borderLightColour, value);
        } else if (name == QLatin1String("bordercolordark")) {
            SetColour(s.borderDarkColour, value);
        } else if (name == QLatin1String("bgcolor")) {
            // bgcolor only promotes the fill to Solid when the colour parses and no effect is set
            // yet. A bgeffect earlier in the tag therefore survives, and one later in the tag
            // overrides Solid.
            if (enabled_ && ParseColour(value, colourNames_, s.backColour) &&
                s.backEffect == FillEffect::None) {
                s.backEffect = FillEffect::Solid;
            }
        } else if (name == QLatin1String("bgmidcolor")) {
            if (enabled_) {
                ParseColour(value, colourNames_, s.backMidColour);
            }
        } else if (name == QLatin1String("bgendcolor")) {
            if (enabled_) {
                ParseColour(value, colourNames_, s.backEndColour);
            }
        } else if (name == QLatin1String("bgeffect")) {
            if (enabled_) {
                s.backEffect = EffectNumber(value.toLower(), s.backEffect);
            }
        } else if (name == QLatin1String("align")) {
            ApplyDeclaration(QStringLiteral("text-align"), value.toLower());
        } else if (name == QLatin1String("valign")) {
            ApplyDeclaration(QStringLiteral("vertical-align"), value.toLower());
        } else if (name == QLatin1String("width")) {
            s.boxWidth = ParseLength(value, s.boxWidth, context);
        } else if (name == QLatin1String("height")) {
            s.boxHeight = ParseLength(value, s.boxHeight, context);
        }
    }
    // When the drawer is disabled, this runs after every attribute, so any bordercolor attribute
    // is overridden.
    if (!enabled_) {
        s.borderLightColour = s.borderDarkColour = disabledColour_;
    }
    // Any border left with style None or width 0 gets both reset together, so later code can test
    // either one.
    if (s.borderStyle == LineStyle::None || s.borderWidth == 0) {
        s.borderStyle = LineStyle::None;
        s.borderWidth = 0;
    } else if (s.borderStyle != LineStyle::Solid || !isTable) {
        s.borderWidth = 1;
    }
}

// Saves the style under `group`, applies the rule of the same name and re-creates the font
// after `read` has applied the tag's attributes.
template <typename Read>
static void EnterStyle(std::vector<TextStyle>& stack, TextStyle& style, const QString& group,
                       Read&& read) {
    style.tagName = group;
    // The saved copy carries `group` as the marker that LeaveStyle searches for. The live style's
    // name is cleared so that a later push is not mistaken for this one.
    stack.push_back(style);
    style.tagName.clear();
    // read() runs after the push, so the rule and attributes it applies change only the live
    // style, not the saved copy.
    read();
}

static void LeaveStyle(std::vector<TextStyle>& stack, TextStyle& style, const QString& group) {
    // Restores the style saved under `group`, dropping whatever unbalanced style tags of
    // the cell content left above it.
    while (!stack.empty()) {
        // For example, with a stack of [A, table, X] and group "table", X is popped first, then
        // "table" matches and becomes the style. If no entry matches, the whole stack is emptied
        // and the bottom entry becomes the style.
        const bool match = stack.back().tagName == group;
        style = std::move(stack.back());
        stack.pop_back();
        if (match) {
            break;
        }
    }
    // Clears the marker the saved copy brought back, so the live style is never matched as a
    // group.
    style.tagName.clear();
}

// Rows and columns of a scanned table: as many columns as the widest row spans. A table
// too big to lay out, or without cells, gets none (frame and background only).
static QSize TableGrid(const ScannedTable& scan) {
    // Rows with no cells still count as rows but add no columns.
    int rows = static_cast<int>(scan.rows.size());
    int columns = 0;
    for (const ScannedRow& row : scan.rows) {
        long long sum = 0;
        for (const ScannedCell& cell : row.cells) {
            sum += ColSpanOf(cell.attributes);
        }
        // Each row's colspan total is capped at kMaxSpan before it is compared. For example, rows
        // spanning 1+2+3 and 4 columns give 6 columns.
        columns =
            static_cast<int>(std::max<long long>(columns, std::min<long long>(sum, kMaxSpan)));
    }
    // For example, 2000 rows of 1000 columns make 2,000,000 slots and exceed the limit. Such a
    // table gets a 0×0 grid, and so does one where every row is empty. Note that width is the
    // column count.
    if (static_cast<long long>(rows) * columns > kMaxTableSlots || columns == 0) {
        return QSize(0, 0);
    }
    return QSize(columns, rows);
}

QSize CPPHtmlDrawer::LayoutTable(const QString& text, int from, int to, const QRect& rect,
                                 int depth) {
    // The draw pass finds the layout stored by the measure pass through this number, so both
    // passes must meet tables in the same order.
    const int index = ++run_->tableCounter;
    const ScannedTable scan = ScanTable(text, from, to);
    // The depth at entry lets the resize below drop any style entries that nested content left
    // above the table's own entry.
    const size_t stackDepth = run_->styleStack.size();

    EnterStyle(run_->styleStack, run_->style, QStringLiteral("table"), [&] {
        ApplyRule(QStringLiteral("table"));
        ReadTableAttributes(scan.attributes, true, nullptr, nullptr);
    });
    CreateFont();
    // A copy is kept because ForEachTableCell keeps replacing run_->style with each row's and
    // cell's style.
    const TextStyle tableStyle = run_->style;
    const QSize size = run_->measuring ? MeasureTable(text, scan, index, tableStyle, depth)
                                       : DrawTable(text, scan, index, tableStyle, rect, depth);

    LeaveStyle(run_->styleStack, run_->style, QStringLiteral("table"));
    run_->styleStack.resize(std::min(run_->styleStack.size(), stackDepth));
    CreateFont();
    return size;
}

// Visits the cells of the first `rows` scanned rows in document order. Each row's style is pushed
// as "tr" and each cell's style as "td", so the visitor sees run_->style as the cell's full style.
// Each style is popped again after its cell or row, and the font is rebuilt after every change.
void CPPHtmlDrawer::ForEachTableCell(const ScannedTable& scan, int rows, const CellVisitor& visit) {
    rows = std::min(rows, static_cast<int>(scan.rows.size()));
    for (int r = 0; r < rows; ++r) {
        const ScannedRow& row = scan.rows[r];
        EnterStyle(run_->styleStack, run_->style, QStringLiteral("tr"), [&] {
            ApplyRule(QStringLiteral("tr"));
            ReadTableAttributes(row.attributes, false, nullptr, nullptr);
        });
        CreateFont();
        for (const ScannedCell& cell : row.cells) {
            int colSpan = 1;
            int rowSpan = 1;
            EnterStyle(run_->styleStack, run_->style, QStringLiteral("td"), [&] {
                ApplyRule(QStringLiteral("td"));
                // The width and height that the td rule set are discarded here, so only the cell's
                // own width and height attributes give it a fixed size.
                run_->style.boxWidth = 0;
                run_->style.boxHeight = 0;
                ReadTableAttributes(cell.attributes, false, &colSpan, &rowSpan);
            });
            CreateFont();
            visit(r, cell, colSpan, rowSpan);
            LeaveStyle(run_->styleStack, run_->style, QStringLiteral("td"));
            CreateFont();
        }
        LeaveStyle(run_->styleStack, run_->style, QStringLiteral("tr"));
        CreateFont();
    }
}

QSize CPPHtmlDrawer::MeasureTable(const QString& text, const ScannedTable& scan, int index,
                                  const TextStyle& tableStyle, int depth) {
    // The slot is taken before the cells are measured: nested tables take later ones.
    if (static_cast<int>(tables_.size()) <= index) {
        tables_.resize(index + 1);
    }
    // With a 0×0 grid, rows is 0, so no cell is visited and cellSlots stays empty.
    const QSize grid = TableGrid(scan);
    TableLayout layout;
    layout.Reset(grid.height(), grid.width());
    const int rows = layout.rows;
    const int columns = layout.columns;

    int row = -1;
    int nextColumn = 0;
    ForEachTableCell(scan, rows, [&](int r, const ScannedCell& cell, int colSpan, int rowSpan) {
        if (r != row) {
            row = r;
            nextColumn = 0;
        }
        // A slot is taken when its colSpan is non-zero: either another cell starts there (a
        // positive span) or a span covers it (-1). Such slots are skipped to find the next free
        // column in this row.
        while (nextColumn < columns && layout.At(r, nextColumn).colSpan != 0) {
            ++nextColumn;
        }
        // A cell with no free column left gets (-1,-1). It is still recorded, so that the n-th
        // entry of cellSlots belongs to the n-th visited cell, and DrawTable relies on that order.
        const QPoint slot = nextColumn < columns ? QPoint(nextColumn, r) : QPoint(-1, -1);
        layout.cellSlots.push_back(slot);
        if (slot.x() < 0) {
            return;
        }
        const TextStyle& style = run_->style;
        // The padding and the cell border are added on each side of the content.
        const int pad = style.cellPadding + style.borderWidth;
        const int boxWidth = style.boxWidth;
        CellLayout& c = layout.At(r, slot.x());
        c.colSpan = colSpan;
        c.rowSpan = rowSpan;
        c.fixedWidth = boxWidth > 0;
        const QSize content = LayoutFlow(text, cell.contentStart, cell.contentEnd,
                                         QRect(0, 0, boxWidth, 0), boxWidth, depth + 1);
        // For example, with no width attribute, content of 80×20, padding 2 and border 1, pad is
        // 3, so the cell is 86×26.
        c.contentWidth = std::max(boxWidth, content.width());
        c.contentHeight = content.height();
        c.cellWidth = std::max(boxWidth, content.width()) + 2 * pad;
        c.cellHeight = std::max(content.height(), run_->style.boxHeight) + 2 * pad;
        // Marks every other slot under the span as covered, clipped at the grid's edges. Slots
        // already taken are left alone. For example, colSpan 2 and rowSpan 2 at (row 0, column 1)
        // mark (0,2), (1,1) and (1,2).
        for (int rr = r; rr < std::min(rows, r + rowSpan); ++rr) {
            for (int cc = slot.x(); cc < std::min(columns, slot.x() + colSpan); ++cc) {
                CellLayout& covered = layout.At(rr, cc);
                if ((rr != r || cc != slot.x()) && covered.colSpan == 0) {
                    covered.colSpan = covered.rowSpan = -1;
                }
            }
        }
    });

    ComputeSpanSizes(layout);
    tables_[index] = layout;
    return NaturalTableSize(layout, tableStyle.cellSpacing,
                            TableFrameWidth(tableStyle.borderStyle, tableStyle.borderWidth));
}

// Works on a local copy of the measured layout, so spreading the extra width here leaves the
// stored measurement unchanged. If no layout was stored for this index, an empty layout is used.
QSize CPPHtmlDrawer::DrawTable(const QString& text, const ScannedTable& scan, int index,
                               const TextStyle& tableStyle, const QRect& rect, int depth) {
    TableLayout layout;
    if (index < static_cast<int>(tables_.size())) {
        layout = tables_[index];
    }
    const int spacing = tableStyle.cellSpacing;
    const int frame = TableFrameWidth(tableStyle.borderStyle, tableStyle.borderWidth);

    // The columns without a fixed width share what the rectangle has to spare.
    QSize size = NaturalTableSize(layout, spacing, frame);
    // The extra width is only shared out when the table is narrower than the rectangle, and the
    // size is then recomputed with the wider columns.
    if (size.width() < rect.width()) {
        ShareExtraWidth(layout, rect.width() - size.width());
        size = NaturalTableSize(layout, spacing, frame);
    }
    int left = rect.left();
    // The table can still be narrower after sharing. Alignment then places it: for example, in a
    // 300-pixel rectangle a 200-pixel table is shifted 50 pixels when centred, or 100 pixels when
    // right-aligned.
    if (size.width() < rect.width()) {
        if (tableStyle.textAlign == TextAlign::Center) {
            left += (rect.width() - size.width()) / 2;
        } else if (tableStyle.textAlign == TextAlign::Right) {
            left = rect.left() + rect.width() - size.width();
        }
    }
    // The height is the table's natural height, not the height of the given rectangle.
    const QRect tableRect(left, rect.top(), size.width(), size.height());
    painter_.PaintBox(run_->dc, tableRect, tableStyle, false);

    // Cell positions are measured from inside the frame.
    const QPoint origin(tableRect.left() + frame, tableRect.top() + frame);
    // Walks cellSlots in the same order that MeasureTable filled it. A cell beyond the recorded
    // slots, or one recorded as (-1,-1), is not drawn.
    size_t cellOrder = 0;
    ForEachTableCell(scan, layout.rows, [&](int, const ScannedCell& cell, int, int) {
        const QPoint slot =
            cellOrder < layout.cellSlots.size() ? layout.cellSlots[cellOrder] : QPoint(-1, -1);
        ++cellOrder;
        if (slot.x() < 0) {
            return;
        }
        const QRect cellRect = CellRect(layout, slot, spacing, origin);
        const TextStyle& style = run_->style;
        painter_.PaintBox(run_->dc, cellRect, style, true);
        const int pad = style.cellPadding + style.borderWidth;
        const QRect inner = cellRect.adjusted(pad, pad, -pad, -pad);
        // A cell has no baseline: baseline alignment puts the content at the top.
        const VerticalAlign align = style.verticalAlign == VerticalAlign::Baseline
                                        ? VerticalAlign::Top
                                        : style.verticalAlign;
        // The content height measured earlier gives the vertical offset within the inner height.
        const int contentHeight = layout.At(slot.y(), slot.x()).contentHeight;
        const int top =
            inner.top() + VerticalOffset(align, inner.height(), contentHeight, contentHeight, 0);
        // The content is laid out again at its vertical position. Its width is kept at zero or
        // more, in case the padding is larger than the cell.
        LayoutFlow(text, cell.contentStart, cell.contentEnd,
                   QRect(inner.left(), top, std::max(0, inner.width()), 0), style.boxWidth,
                   depth + 1);
    });
    return tableRect.size();
}

}  // namespace qff
