// Font heights are line heights (ascent plus descent): the conversion to the toolkit's
// em size, and the renderer's lines at the heights its style sheet names.
#include <gtest/gtest.h>

#include "HtmlTestSupport.h"
#include "htmlbox/CPPHtmlDrawer.h"
#include "htmlbox/FontCellHeight.h"

namespace qff {
namespace {

int LineHeight(QFont font, int pixels) {
    font.setPixelSize(pixels);
    return QFontMetrics(font).height();
}

// Every face the program names, plain and bold, over the heights it uses and more: the
// line is never taller than asked, and the next larger size would be.
TEST(FontOfCellHeight, LargestSizeWhoseLineFits) {
    for (const char* family : {"Verdana", "Arial", "Times New Roman", "Courier"}) {
        for (const int weight : {400, 700}) {
            QFont face{QString::fromLatin1(family)};
            face.setWeight(static_cast<QFont::Weight>(weight));
            face.setItalic(weight == 700);
            for (int cell = 6; cell <= 60; ++cell) {
                SCOPED_TRACE(testing::Message() << family << " " << weight << " cell " << cell);
                const QFont font = FontOfCellHeight(face, cell);
                const int height = QFontMetrics(font).height();
                EXPECT_LE(height, cell);
                EXPECT_GE(height, cell - 2);
                EXPECT_GT(LineHeight(font, font.pixelSize() + 1), cell);
                EXPECT_EQ(font.weight(), face.weight());
                EXPECT_EQ(font.italic(), face.italic());
            }
        }
    }
}

TEST(FontOfCellHeight, HeightsTheLayoutsNameComeOutExactly) {
    const struct {
        const char* family;
        int weight;
        int cell;
    } cases[] = {
        {"Verdana", 400, 13},  // notice body, 10 pt
        {"Arial", 700, 16},    // view labels, about box name
        {"Verdana", 700, 18},  // notice heading, 14 pt
    };
    for (const auto& c : cases) {
        QFont face{QString::fromLatin1(c.family)};
        face.setWeight(static_cast<QFont::Weight>(c.weight));
        EXPECT_EQ(QFontMetrics(FontOfCellHeight(face, c.cell)).height(), c.cell) << c.family;
    }
}

TEST(FontOfCellHeight, TinyAndZeroHeightsGiveTheSmallestFont) {
    const QFont font = FontOfCellHeight(QFont(QStringLiteral("Verdana")), 0);
    EXPECT_EQ(font.pixelSize(), 1);
}

// A notice's lines are as high as its style sheet says: body text at 10 pt is 13 pixels
// at 96 DPI, a heading at 14 pt 18 pixels, a 20 pixel font 20 pixels.
TEST(FontOfCellHeight, RendererLinesHaveTheNamedHeight) {
    const struct {
        const char* html;
        int lineHeight;
    } cases[] = {
        {"plain line", 13},
        {"<h1>Heading</h1>", 18},
        {"<h3>Arial heading</h3>", 16},
        {"<font size=\"20px\">big</font>", 20},
    };
    for (const auto& c : cases) {
        QImage canvas = test::Canvas(300, 60);
        CPPHtmlDrawer drawer;
        test::MeasureAndDraw(drawer, QString::fromUtf8(c.html), canvas);
        ASSERT_EQ(drawer.Lines().size(), 1u) << c.html;
        EXPECT_EQ(drawer.Lines()[0].height, c.lineHeight) << c.html;
    }
}

}  // namespace
}  // namespace qff
