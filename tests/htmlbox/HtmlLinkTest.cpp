// Link areas, hover tracking and following links.
#include <gtest/gtest.h>

#include "HtmlTestSupport.h"

namespace qff {
namespace {

using test::Advance;
using test::BodyFont;

// Each Draw gets a fresh 400 by 100 white canvas, while the drawer is kept across calls within a
// test, so later hover, follow and redraw calls see the links from the last draw.
class LinkTest : public ::testing::Test {
  protected:
    void Draw(const QString& html) {
        canvas = test::Canvas(400, 100);
        test::MeasureAndDraw(drawer, html, canvas, 400);
    }
    CPPHtmlDrawer drawer;
    QImage canvas;
};

// Five areas from three links: the bold "er" splits the second link into "th", "er" and "e", which
// share link index 1. An href link has kind 1; a msg link and a bare <a> both have kind 2, the
// bare one with an empty target. The quoted target keeps its inner space.
TEST_F(LinkTest, EveryPieceOfALinkIsRecordedWithItsIndexKindAndTarget) {
    Draw(QStringLiteral(
        "go <a href=\"https://example.org/x y\">here</a> or <a msg=m1>th<b>er</b>e</a>"
        "<a>none</a>"));
    ASSERT_EQ(drawer.Links().size(), 5u);
    const QFontMetrics body(BodyFont());
    const LinkArea& first = drawer.Links()[0];
    EXPECT_EQ(first.rect,
              QRect(Advance(BodyFont(), "go "), 0, Advance(BodyFont(), "here"), body.height()));
    EXPECT_EQ(first.linkKind, 1);
    EXPECT_EQ(first.linkIndex, 0);
    EXPECT_EQ(first.linkTarget, QStringLiteral("https://example.org/x y"));
    for (int i : {1, 2, 3}) {
        EXPECT_EQ(drawer.Links()[i].linkKind, 2);
        EXPECT_EQ(drawer.Links()[i].linkIndex, 1);
        EXPECT_EQ(drawer.Links()[i].linkTarget, QStringLiteral("m1"));
    }
    EXPECT_EQ(drawer.Links()[4].linkKind, 2);
    EXPECT_TRUE(drawer.Links()[4].linkTarget.isEmpty());
    // A repaint replaces the areas instead of adding to them.
    QPainter painter(&canvas);
    drawer.DrawHtml(QRect(0, 0, 400, 100), &painter);
    EXPECT_EQ(drawer.Links().size(), 5u);
}

// A window repaints only the strip that changed, with the painter clipped to it: the link
// table rebuilt by that draw must still hold the links outside the strip.
TEST_F(LinkTest, ARepaintOfAStripKeepsEveryLinkOnTheDevice) {
    // One link on the first line and two on the line after the breaks. Each strip repaint is
    // clipped to the top, the middle or the bottom row, yet the link table must equal the one from
    // the full draw.
    const QString html = QStringLiteral(
        "<a href=top>top</a><br>line<br>line<br=2>"
        "<a href=bottom>bottom</a> and <a msg=m>more</a>");
    Draw(html);
    const std::vector<LinkArea> full = drawer.Links();
    ASSERT_EQ(full.size(), 3u);
    for (const QRect& strip : {QRect(0, 0, 400, 3), QRect(0, 40, 400, 2), QRect(0, 99, 400, 1)}) {
        QPainter painter(&canvas);
        painter.setClipRect(strip);
        drawer.DrawHtml(QRect(0, 0, 400, 100), &painter);
        EXPECT_EQ(drawer.Links(), full) << strip.y();
        EXPECT_EQ(drawer.FindLinkAt(full[1].rect.center()), 1) << strip.y();
    }
    // Below the device nothing can be seen or clicked: the draw stops there.
    QImage small = test::Canvas(400, 20);
    QPainter painter(&small);
    drawer.DrawHtml(QRect(0, 0, 400, 100), &painter);
    ASSERT_EQ(drawer.Links().size(), 1u);
    EXPECT_EQ(drawer.Links()[0].linkTarget, QStringLiteral("top"));
}

// A QRect's right edge is left + width − 1, so the point at left + width, top + height lies one
// past it and still hits: the test is inclusive by one pixel, and a pixel further misses with −1.
TEST_F(LinkTest, FindLinkAtIncludesTheEdges) {
    Draw(QStringLiteral("<a href=a>link</a>"));
    ASSERT_EQ(drawer.Links().size(), 1u);
    const QRect r = drawer.Links()[0].rect;
    EXPECT_EQ(drawer.FindLinkAt(r.topLeft()), 0);
    EXPECT_EQ(drawer.FindLinkAt(QPoint(r.left() + r.width(), r.top() + r.height())), 0);
    EXPECT_EQ(drawer.FindLinkAt(QPoint(r.left() + r.width() + 1, r.top())), -1);
    EXPECT_EQ(drawer.FindLinkAt(QPoint(r.left(), r.top() + r.height() + 1)), -1);
}

// The callback receives the message and parameter given to SetNotify. Trace: entering link 0
// notifies 0; moving inside it notifies nothing; link 1 notifies 1; the first empty point notifies
// −2 and the second nothing. TrackLinkHover returns true only over a link that has a target.
TEST_F(LinkTest, HoverNotifiesOnChangeAndSwitchesToTheHoverRule) {
    std::vector<int> notified;
    drawer.SetNotify(
        [&](int message, int index, std::uintptr_t param) {
            EXPECT_EQ(message, 0x8064);
            EXPECT_EQ(param, 7u);
            notified.push_back(index);
        },
        0x8064, 7);
    const QString html = QStringLiteral("<a href=x>one</a> <a>two</a>");
    Draw(html);
    const QPoint onOne = drawer.Links()[0].rect.center();
    const QPoint onTwo = drawer.Links()[1].rect.center();
    EXPECT_TRUE(drawer.TrackLinkHover(onOne));
    EXPECT_TRUE(drawer.TrackLinkHover(onOne + QPoint(1, 0)));
    EXPECT_FALSE(drawer.TrackLinkHover(onTwo));  // a link without a target: no hand
    EXPECT_FALSE(drawer.TrackLinkHover(QPoint(390, 90)));
    EXPECT_FALSE(drawer.TrackLinkHover(QPoint(391, 90)));
    EXPECT_EQ(notified, (std::vector<int>{0, 1, -2}));

    // Hovered, the first link is drawn with "a:hover": underlined.
    const QImage plain = canvas;
    // Hover is set before measuring and drawing again, so the hover rule applies in that pass.
    drawer.TrackLinkHover(onOne);
    QImage hovered = test::Canvas(400, 100);
    {
        QPainter painter(&hovered);
        drawer.MeasureHtml(&painter, html);
        drawer.DrawHtml(QRect(0, 0, 400, 100), &painter);
    }
    EXPECT_NE(hovered, plain);
    const QRect one = drawer.Links()[0].rect;
    // The reference draws "one" in the underlined body font in blue on its baseline at x 0; only
    // the link's rectangle is compared.
    QImage underlined = test::Canvas(400, 100);
    {
        QPainter painter(&underlined);
        QFont font = BodyFont();
        font.setUnderline(true);
        painter.setFont(font);
        painter.setPen(Qt::blue);
        painter.drawText(QPoint(0, QFontMetrics(font).ascent()), QStringLiteral("one"));
    }
    EXPECT_EQ(hovered.copy(one), underlined.copy(one));
}

// An href goes to the opener, and FollowLink returns what the opener returns; a msg goes to the
// receiver with 1234 and 9 and returns true. An empty href fails without reaching the opener,
// which is why only "good" and "bad" were opened. Indexes 4 and −1 are out of range and fail.
TEST_F(LinkTest, FollowLinkOpensHrefAndHandsMsgToTheReceiver) {
    std::vector<QString> opened;
    drawer.SetUrlOpener([&](const QString& target) {
        opened.push_back(target);
        return target != QStringLiteral("bad");
    });
    std::vector<QString> messages;
    drawer.SetLinkReceiver(
        [&](int message, const QString& target, std::uintptr_t param) {
            EXPECT_EQ(message, 1234);
            EXPECT_EQ(param, 9u);
            messages.push_back(target);
        },
        1234, 9);
    Draw(QStringLiteral("<a href=good>a</a><a href=bad>b</a><a msg=hello>c</a><a href=\"\">d</a>"));
    ASSERT_EQ(drawer.Links().size(), 4u);
    EXPECT_TRUE(drawer.FollowLink(0));
    EXPECT_FALSE(drawer.FollowLink(1));
    EXPECT_TRUE(drawer.FollowLink(2));
    EXPECT_FALSE(drawer.FollowLink(3));
    EXPECT_FALSE(drawer.FollowLink(4));
    EXPECT_FALSE(drawer.FollowLink(-1));
    EXPECT_EQ(opened, (std::vector<QString>{"good", "bad"}));
    EXPECT_EQ(messages, (std::vector<QString>{"hello"}));
}

}  // namespace
}  // namespace qff
