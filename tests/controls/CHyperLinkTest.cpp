/*
 * Tests the hyperlink label: the error text for each result code, how a click goes through a
 * replaceable opener and reports a failure through a replaceable message sink, the hover and
 * visited colours, how the link text and target fill in for each other, and how resizing keeps the
 * aligned edge. The fixture replaces both the opener and the sink, so no test opens a real program
 * or shows a dialog.
 */
#include "controls/CHyperLink.h"

#include <gtest/gtest.h>

#include <QEnterEvent>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest/QTest>

namespace qff {
namespace {

// Known codes map to fixed texts, some with their own line breaks or a trailing space. Any other
// code, negative ones included, gets the generic text with the number in brackets, e.g. 4 gives
// "Unknown Error (4) occurred.".
TEST(HyperLink, ErrorMessagesByResultCode) {
    struct Case {
        int code;
        const char* text;
    };
    const Case cases[] = {
        {0, "The operating system is out\nof memory or resources."},
        {2, "The specified file was not found."},
        {26, "A sharing violation occurred. "},
        {31, "There is no application associated\nwith the given filename extension."},
        {4, "Unknown Error (4) occurred."},
        {-7, "Unknown Error (-7) occurred."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CHyperLink::ErrorMessage(c.code),
                  QStringLiteral("Unable to open hyperlink:\n\n") + QString::fromLatin1(c.text))
            << c.code;
    }
}

class Link : public ::testing::Test {
  protected:
    // The messages are collected in a list rather than shown, so each test can compare them
    // exactly.
    void SetUp() override {
        link.SetLinkTarget(QStringLiteral("file:///tmp/out"));
        link.SetMessageSink([this](const QString& m) { messages << m; });
        link.resize(link.sizeHint());
        link.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&link));
    }
    CHyperLink link{QStringLiteral("/tmp/out")};
    QStringList messages;
};

TEST_F(Link, FailedOpenReportsAndStaysUnvisited) {
    // An opener that returns 26 makes the click fail. The message must be the full text for 26,
    // and linkOpened must still fire once, carrying false.
    link.SetOpener([](const QString&) { return 26; });
    QSignalSpy opened(&link, &CHyperLink::linkOpened);
    QTest::mouseClick(&link, Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_EQ(
        messages,
        QStringList{QStringLiteral("Unable to open hyperlink:\n\nA sharing violation occurred. ")});
    EXPECT_FALSE(link.IsVisited());
    ASSERT_EQ(opened.count(), 1);
    EXPECT_FALSE(opened.at(0).at(0).toBool());
    // A failed open leaves the label in its normal link colour, not the visited one.
    EXPECT_EQ(link.palette().color(QPalette::WindowText), link.LinkColour());
}

TEST_F(Link, SuccessfulOpenTurnsVisited) {
    QString openedUrl;
    // The opener gets the link target, not the displayed text. Returning 42 counts as success in
    // this test, so no message is sent.
    link.SetOpener([&](const QString& url) {
        openedUrl = url;
        return 42;
    });
    QTest::mouseClick(&link, Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_EQ(openedUrl, "file:///tmp/out");
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_TRUE(link.IsVisited());
    EXPECT_EQ(link.palette().color(QPalette::WindowText), QColor(85, 26, 139));
}

// Entering turns the text red and underlined, and leaving restores the unvisited blue with no
// underline. With UnderlineAlways, the underline outlasts the leave event.
TEST_F(Link, HoverIsRedAndUnderlinedOnlyWhileOver) {
    const QPointF at(3, 3);
    QEnterEvent enter(at, at, link.mapToGlobal(at));
    QCoreApplication::sendEvent(&link, &enter);
    EXPECT_EQ(link.palette().color(QPalette::WindowText), QColor(255, 0, 0));
    EXPECT_TRUE(link.font().underline());

    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&link, &leave);
    EXPECT_EQ(link.palette().color(QPalette::WindowText), QColor(0, 0, 238));
    EXPECT_FALSE(link.font().underline());

    link.SetUnderline(CHyperLink::UnderlineAlways);
    QCoreApplication::sendEvent(&link, &enter);
    QCoreApplication::sendEvent(&link, &leave);
    EXPECT_TRUE(link.font().underline());
}

// A label made from text alone uses that text as its target. Setting a target later keeps the
// existing text and puts the target in the tooltip. An empty label shows the target as its text.
TEST(HyperLinkTarget, TextAndTargetFillEachOther) {
    CHyperLink named(QStringLiteral("Visit us"));
    EXPECT_EQ(named.GetLinkTarget(), "Visit us");
    named.SetLinkTarget(QStringLiteral("https://example.org/"));
    EXPECT_EQ(named.text(), "Visit us");
    EXPECT_EQ(named.toolTip(), "https://example.org/");

    CHyperLink blank;
    blank.SetLinkTarget(QStringLiteral("https://example.org/"));
    EXPECT_EQ(blank.text(), "https://example.org/");
}

TEST(HyperLinkTarget, ResizeKeepsTheAlignedEdge) {
    QWidget parent;
    CHyperLink right(QStringLiteral("x"), &parent);
    right.setAlignment(Qt::AlignRight | Qt::AlignTop);
    // The rectangle starts at x 100 with width 300, so its right edge is 399. AdjustSize must
    // shrink the width but keep that right edge and the top at 10.
    right.setGeometry(100, 10, 300, 40);
    right.setText(QStringLiteral("A longer link text"));
    right.AdjustSize();
    EXPECT_EQ(right.geometry().right(), 399);
    EXPECT_EQ(right.geometry().top(), 10);
    EXPECT_LT(right.width(), 300);
}

TEST(HyperLinkTarget, DesktopOpenerChecksLocalPathsFirst) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Local paths are checked before any desktop call. A missing file gives 2, a missing folder
    // gives 3, and a blank string is treated as a missing file.
    EXPECT_EQ(CHyperLink::OpenWithDesktop(dir.filePath(QStringLiteral("missing.odf"))), 2);
    EXPECT_EQ(CHyperLink::OpenWithDesktop(dir.filePath(QStringLiteral("no/such/folder"))), 3);
    EXPECT_EQ(CHyperLink::OpenWithDesktop(QStringLiteral("   ")), 2);
}

}  // namespace
}  // namespace qff
