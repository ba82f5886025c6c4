// Malformed, deep, enormous and absurd markup: never a crash, a hang or unbounded memory.
#include <gtest/gtest.h>

#include "HtmlTestSupport.h"

namespace qff {
namespace {

using test::Advance;
using test::BodyFont;

// Converts through Latin-1, so each piece must be plain ASCII; the results run to about a million
// characters (1 << 20 single characters, or "<a" times 1 << 19).
QString Repeat(const char* piece, int times) {
    return QString::fromLatin1(piece).repeated(times);
}

// The name becomes the test name through the instantiation below, so it must be unique and hold
// only letters, digits and underscores.
struct BadCase {
    const char* name;
    QString html;
};

// Google Test prints a parameter in failure messages; printing only the name keeps a megabyte of
// markup out of the log.
void PrintTo(const BadCase& c, std::ostream* os) {
    *os << c.name;
}

// Every case is built fresh on each call. Sizes traced: the 28-character sentence times 40000 is
// 1,120,000 characters, and the 15-character entity pair times 65536 is 983,040.
std::vector<BadCase> BadCases() {
    return {
        {"DeepBold", Repeat("<b>", 10000) + "x" + Repeat("</b>", 10000)},
        {"DeepTables",
         Repeat("<table><tr><td>", 10000) + "x" + Repeat("</td></tr></table>", 10000)},
        {"MegabyteOfWords", Repeat("lorem ipsum dolor sit amet, ", 40000)},
        {"MegabyteWithoutBreaks", Repeat("x", 1 << 20)},
        {"MegabyteOfLessThan", Repeat("<", 1 << 20)},
        {"MegabyteOfUnclosedTags", Repeat("<a", 1 << 19)},
        {"MegabyteOfLineFeeds", Repeat("\n", 1 << 18)},
        {"MegabyteOfEntities", Repeat("&amp;lt;&bogus;", 1 << 16)},
        {"ManyCellsWithoutClosing", "<table><tr>" + Repeat("<td", 1 << 18)},
        {"ManyRowsWithoutCells", "<table>" + Repeat("<tr></tr>", 1 << 16) + "</table>"},
        {"ManyTables", Repeat("<table><tr><td>c</td></tr></table>", 1 << 14)},
        {"TruncatedLessThan", "text <"},
        {"TruncatedTable", "a<table"},
        {"TableWithoutRows", "<table border=1 bgcolor=red></table>after"},
        {"RowsWithoutCells", "<table><tr></tr><tr></tr></table>"},
        {"SpansLargerThanTheTable",
         "<table><tr><td colspan=99999 rowspan=99999>a</td></tr><tr><td>b</td></tr></table>"},
        {"HugeGrid", "<table>" + Repeat("<tr><td colspan=1000>a</td></tr>", 3000) + "</table>"},
        {"AbsurdLengths",
         "<font size=99999999>x</font><hr width=99999999 size=99999999><t=999999999>"
         "<br=999999999><table cellpadding=99999999 cellspacing=-5><tr><td width=-50 "
         "height=99999999>"
         "y</td></tr></table>"},
        {"AbsurdPictures",
         "<bmp idres=103 width=99999999 height=99999999><ilst idres=101 cx=1 cy=1 index=63 "
         "width=100000%><icon idres=102 width=-5>"},
        {"UnknownColoursAndEntities",
         "<font color=nosuch bkgnd=#zzzzzz>&nosuch; &#60; &amp</font><table bgcolor=none "
         "bgeffect=999 bordercolor=?? border=1><tr><td bgeffect=-7>z</td></tr></table>"},
        {"UnbalancedTags", "</table></tr></td><td>a</b></i><i><u><s><font></a><a href>b"},
        {"AttributesWithoutValues", "<font color= face= size=><a href=\"unterminated>x"},
        {"NestedLinksAndPictures", Repeat("<a href=x><bmp idres=103>", 2000)},
    };
}

// Each case runs through measuring, drawing and hover tracking; the checks are bounds, not exact
// layouts.
class BadInput : public ::testing::TestWithParam<BadCase> {};

// Two passes, one with a limit of 0 and one with a limit of 200. Each pass uses a new drawer so
// nothing from the first pass carries into the second.
TEST_P(BadInput, MeasuresAndDrawsWithinBounds) {
    for (int maxWidth : {0, 200}) {
        CPPHtmlDrawer drawer;
        drawer.SetMaxWidth(maxWidth);
        QImage canvas = test::Canvas(300, 300);
        QPainter painter(&canvas);
        const QSize size = drawer.MeasureHtml(&painter, GetParam().html);
        EXPECT_GE(size.width(), 1);
        EXPECT_GE(size.height(), 1);
        if (maxWidth > 0) {
            // The extra pixel matches the exact sizes checked below, where a measured width is the
            // sum of the advances plus 1.
            EXPECT_LE(size.width(), maxWidth + 1);
        }
        // The draw reuses the painter that measured, and the hover check afterwards reads whatever
        // link table that draw left.
        drawer.DrawHtml(QRect(0, 0, 300, 300), &painter);
        drawer.TrackLinkHover(QPoint(5, 5));
    }
}

INSTANTIATE_TEST_SUITE_P(Markup, BadInput, ::testing::ValuesIn(BadCases()),
                         [](const auto& test) { return std::string(test.param.name); });

// Ten thousand bold tags: "x" still comes out at the 900 cap, and after the ten thousand closings
// "y" is back at the body weight. This shows that the ignored openings did not unbalance the
// closings.
TEST(BadInput, TooDeepStyleTagsAreIgnoredAndTheStyleRecovers) {
    CPPHtmlDrawer drawer;
    const QSize size =
        drawer.MeasureHtml(nullptr, Repeat("<b>", 10000) + "x" + Repeat("</b>", 10000) + "y");
    EXPECT_EQ(size.width(), Advance(BodyFont(900), "x") + Advance(BodyFont(), "y") + 1);
}

// Forty nested tables are parsed, but only kMaxTableDepth are recorded; the inner markup past that
// depth is laid out as text.
TEST(BadInput, TablesBeyondTheNestingLimitBecomeText) {
    CPPHtmlDrawer drawer;
    drawer.MeasureHtml(nullptr,
                       Repeat("<table><tr><td>", 40) + "x" + Repeat("</td></tr></table>", 40));
    EXPECT_EQ(static_cast<int>(drawer.Tables().size()), CPPHtmlDrawer::kMaxTableDepth);
}

// The break count is clamped so that "a", the breaks and "b" span 1001 body lines, plus the one
// extra pixel of every measurement.
TEST(BadInput, CountsLengthsAndFontSizesAreClamped) {
    const int line = QFontMetrics(BodyFont()).height();
    CPPHtmlDrawer breaks;
    EXPECT_EQ(breaks.MeasureHtml(nullptr, QStringLiteral("a<br=999999999>b")).height(),
              1001 * line + 1);
    CPPHtmlDrawer font;
    font.AddStyleRules(QStringLiteral(".huge {font-size: 99999px}"));
    font.MeasureHtml(nullptr, QStringLiteral("<span class=huge>x</span>"));
    ASSERT_EQ(font.Lines().size(), 1u);
    EXPECT_EQ(font.Lines()[0].height,
              QFontMetrics(BodyFont(400, false, CPPHtmlDrawer::kMaxFontPixels)).height());
    CPPHtmlDrawer negative;
    // A negative cell width does not give a negative column: this empty cell's column still comes
    // out at 54 pixels.
    negative.MeasureHtml(nullptr, QStringLiteral("<table><tr><td width=-50></td></tr></table>"));
    EXPECT_EQ(negative.Tables()[0].columnWidths, (std::vector<int>{54}));
}

// Every length is clamped, but thousands of clamped lengths add up past an int: the running
// sums (line tops, line widths, pen positions) must saturate, not wrap.
struct SumCase {
    const char* name;
    QString html;
    // Selects which measured dimension must hit the saturated extent.
    bool wide;  // the sum runs across (line width) rather than down (line tops)
};

void PrintTo(const SumCase& c, std::ostream* os) {
    *os << c.name;
}

class RunningSums : public ::testing::TestWithParam<SumCase> {};

// Setting the tab width to kMaxLength makes each tab as wide as a length may be. The summed
// dimension must land exactly on kMaxExtent plus the usual extra pixel, and every line width must
// stay within 0..kMaxExtent.
TEST_P(RunningSums, SaturateInsteadOfOverflowing) {
    CPPHtmlDrawer drawer;
    drawer.SetTabWidth(kMaxLength);
    QImage canvas = test::Canvas(200, 200);
    QPainter painter(&canvas);
    const QSize size = drawer.MeasureHtml(&painter, GetParam().html);
    const int across = GetParam().wide ? size.width() : size.height();
    EXPECT_EQ(across, kMaxExtent + 1);
    EXPECT_GE(size.width(), 1);
    EXPECT_GE(size.height(), 1);
    for (const LineInfo& line : drawer.Lines()) {
        EXPECT_GE(line.width, 0);
        EXPECT_LE(line.width, kMaxExtent);
    }
    // The drawing pass replays the same sums, and a link in front of them still works.
    drawer.DrawHtml(QRect(QPoint(0, 0), size), &painter);
    // The link comes first in each case, so its area lies before the sums saturate and must still
    // be hit at (2, 2).
    EXPECT_GE(drawer.FindLinkAt(QPoint(2, 2)), 0);
}

// Tall breaks sum downward; tabs and rules sum across, as their wide flag says.
INSTANTIATE_TEST_SUITE_P(
    Markup, RunningSums,
    ::testing::Values(
        // 17 KB: 1,850 breaks of 1,000 lines of a 1,000-pixel font.
        SumCase{"TallBreaks",
                "<a href=x>link</a><font size=1000px>" + Repeat("<br=1000>", 1850) + "end</font>",
                false},
        SumCase{"WideTabs", "<a href=x>link</a>" + Repeat("<t=1000>", 22000) + "end", true},
        SumCase{"WideRules", "<a href=x>link</a>" + Repeat("<hr width=100000px>", 22000), true}),
    [](const auto& test) { return std::string(test.param.name); });

// The same tall content inside a table cell: the row height saturates to within 10 pixels of
// kMaxExtent. The table's own height passes kMaxLength, and the link in the neighbouring cell is
// still recorded by the draw.
TEST(RunningSums, TallCellContentSaturatesAndTheTableKeepsItsBound) {
    CPPHtmlDrawer drawer;
    const QSize size = drawer.MeasureHtml(
        nullptr, "<table><tr><td><font size=1000px>" + Repeat("<br=1000>", 1850) +
                     "</font></td><td><a href=x>link</a></td></tr></table>");
    ASSERT_EQ(drawer.Tables().size(), 1u);
    const int row = drawer.Tables()[0].rowHeights.at(0);
    EXPECT_GT(row, kMaxExtent - 10);
    EXPECT_LE(row, kMaxExtent + 10);
    EXPECT_GT(size.height(), kMaxLength);
    QImage canvas = test::Canvas(200, 200);
    QPainter painter(&canvas);
    drawer.DrawHtml(QRect(QPoint(0, 0), size), &painter);
    EXPECT_EQ(drawer.Links().size(), 1u);
}

// 3000 rows of 1000-column spans make 3,000,000 cells. The grid is dropped, leaving zero rows and
// a measured size of 2 by 2.
TEST(BadInput, GridsTooLargeKeepOnlyFrameAndBackground) {
    CPPHtmlDrawer drawer;
    const QSize size = drawer.MeasureHtml(
        nullptr,
        "<table border=1>" + Repeat("<tr><td colspan=1000>a</td></tr>", 3000) + "</table>");
    ASSERT_EQ(drawer.Tables().size(), 1u);
    EXPECT_EQ(drawer.Tables()[0].rows, 0);
    EXPECT_EQ(size, QSize(2, 2));
}

}  // namespace
}  // namespace qff
