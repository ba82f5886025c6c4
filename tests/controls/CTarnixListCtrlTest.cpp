/*
 * Tests the file list control: when it asks for a preview or a status-bar text, its grid lines,
 * multi-row selection, full-text tooltips, its per-row text, image and mark, and its white rows
 * under a dark palette. The fixture fills three rows with image index 2, which is a null icon.
 * Index 1 is a green tick. The fixture also provides helpers to find a point on a row or below the
 * last one, and to send a bare mouse move.
 */
#include "controls/CTarnixListCtrl.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QToolTip>
#include <QtTest/QTest>

namespace qff {
namespace {

class FileList : public ::testing::Test {
  protected:
    void SetUp() override {
        list.resize(400, 200);
        QPixmap tick(20, 20);
        tick.fill(Qt::green);
        list.SetImages({QIcon(), QIcon(tick), QIcon()});
        for (const char* path : {"/docs/a.odf", "/docs/b.odf", "/docs/c.odf"}) {
            list.InsertItem(list.GetItemCount(), QString::fromLatin1(path), 2);
        }
        list.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    }

    // A point on the row, inside the visible part of the wide column.
    QPoint RowCentre(int row) {
        // The x value of 40 stays inside the first column even after it is narrowed to 100 pixels.
        return {40, list.visualItemRect(list.topLevelItem(row)).center().y()};
    }
    // A point 60 pixels below the centre of the last row, past the end of the three rows.
    QPoint BelowLastRow() { return RowCentre(2) + QPoint(0, 60); }

    void MoveTo(QPoint pos) {
        QMouseEvent move(QEvent::MouseMove, pos, list.viewport()->mapToGlobal(pos), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(list.viewport(), &move);
    }

    CTarnixListCtrl list;
};

// A single Down key press moves the current row from 0 to 1, and preview is requested twice, both
// times for the new row 1.
TEST_F(FileList, KeyStrokePreviewsTheNewCurrentRowTwice) {
    list.setFocus();
    list.setCurrentItem(list.topLevelItem(0));
    QSignalSpy previews(&list, &CTarnixListCtrl::previewItemRequested);
    QTest::keyClick(&list, Qt::Key_Down);
    ASSERT_EQ(previews.count(), 2);
    EXPECT_EQ(previews.at(0).at(0).toInt(), 1);
    EXPECT_EQ(previews.at(1).at(0).toInt(), 1);
}

TEST_F(FileList, KeyWithoutACurrentRowPreviewsNothing) {
    list.setCurrentItem(nullptr);
    list.selectionModel()->clearCurrentIndex();
    QSignalSpy previews(&list, &CTarnixListCtrl::previewItemRequested);
    // With no current row, a key press that moves nothing must not ask for a preview.
    QTest::keyClick(&list, Qt::Key_Shift);
    EXPECT_EQ(previews.count(), 0);
}

TEST_F(FileList, ClickPreviewsTheClickedRowOnly) {
    QSignalSpy previews(&list, &CTarnixListCtrl::previewItemRequested);
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, RowCentre(2));
    ASSERT_EQ(previews.count(), 1);
    EXPECT_EQ(previews.at(0).at(0).toInt(), 2);
    // The selection already holds the clicked row when the signal fires. A click below all the
    // rows asks for nothing.
    EXPECT_EQ(list.GetSelectedItems(), QList<int>{2}) << "the click was handled first";

    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, BelowLastRow());
    EXPECT_EQ(previews.count(), 1);
}

TEST_F(FileList, OnlyTheLeftButtonAsksForAPreview) {
    QSignalSpy previews(&list, &CTarnixListCtrl::previewItemRequested);
    // Right and middle clicks on a row send no request. Only the left button does.
    for (const Qt::MouseButton button : {Qt::RightButton, Qt::MiddleButton}) {
        QTest::mouseClick(list.viewport(), button, {}, RowCentre(1));
        EXPECT_EQ(previews.count(), 0) << button;
    }
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, RowCentre(1));
    EXPECT_EQ(previews.count(), 1);
}

// Grid lines under every row and at the column's right edge, one pixel wide.
TEST_F(FileList, RowsAreDrawnWithGridLines) {
    // The column is widened to 300, so its right grid line falls at x 299. A row's grid line is
    // its bottom pixel. The pixels one step in from each line must not be grid grey, which shows
    // the lines are one pixel wide.
    list.header()->resizeSection(0, 300);
    const QImage image = list.viewport()->grab().toImage();
    const QRect first = list.visualItemRect(list.topLevelItem(0));
    const QColor grid(208, 208, 208);
    EXPECT_EQ(image.pixelColor(200, first.bottom()), grid);
    EXPECT_EQ(image.pixelColor(299, first.center().y()), grid);
    EXPECT_NE(image.pixelColor(200, first.bottom() - 1), grid);
    EXPECT_NE(image.pixelColor(298, first.center().y()), grid);
}

TEST_F(FileList, SeveralRowsSelectable) {
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, RowCentre(0));
    QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::ControlModifier, RowCentre(2));
    EXPECT_EQ(list.GetSelectedItems(), (QList<int>{0, 2}));
}

TEST_F(FileList, HoverOffersTheRowTextForTheStatusBar) {
    QSignalSpy status(&list, &CTarnixListCtrl::statusTextRequested);
    // A move over a row emits that row's text once. A move below the rows emits nothing.
    MoveTo(RowCentre(1));
    ASSERT_EQ(status.count(), 1);
    EXPECT_EQ(status.at(0).at(0).toString(), "/docs/b.odf");
    MoveTo(BelowLastRow());
    EXPECT_EQ(status.count(), 1);
}

TEST_F(FileList, TipShowsTheFullText) {
    // A path of over 200 characters in a 100-pixel column must appear whole in the tooltip. The
    // tooltip is hidden afterwards so it does not leak into later tests.
    const QString longPath = QStringLiteral("/very/long/") + QString(200, QLatin1Char('d')) +
                             QStringLiteral("/formula.odf");
    list.InsertItem(0, longPath, 2);
    list.header()->resizeSection(0, 100);
    const QPoint pos = RowCentre(0);
    QHelpEvent help(QEvent::ToolTip, pos, list.viewport()->mapToGlobal(pos));
    QCoreApplication::sendEvent(list.viewport(), &help);
    EXPECT_EQ(QToolTip::text(), longPath);
    QToolTip::hideText();
}

TEST_F(FileList, RowsKeepTextImageAndMark) {
    // An index past the end appends, so inserting at 99 returns 3. The mark is set on row 1 before
    // row 0 is deleted, so it moves with its row to index 0.
    EXPECT_EQ(list.InsertItem(99, QStringLiteral("/docs/d.odf"), 1), 3);
    list.SetItemData(1, 1);
    list.DeleteItem(0);
    ASSERT_EQ(list.GetItemCount(), 3);
    EXPECT_EQ(list.GetItemText(0), "/docs/b.odf");
    EXPECT_EQ(list.GetItemData(0), 1);
    EXPECT_EQ(list.GetItemData(1), 0);
    EXPECT_EQ(list.GetItemImage(2), 1);
    EXPECT_FALSE(list.topLevelItem(2)->icon(0).isNull());
    // Out-of-range rows give -1 for the image and an empty string for the text.
    EXPECT_EQ(list.GetItemImage(7), -1);
    EXPECT_EQ(list.GetItemText(-1), QString());
}

TEST(FileListLook, RowsAreWhiteUnderADarkLook) {
    const QPalette saved = QApplication::palette();
    QPalette dark = saved;
    dark.setColor(QPalette::Base, QColor(30, 30, 30));
    dark.setColor(QPalette::Text, QColor(230, 230, 230));
    // The application palette is swapped for a dark one and restored after the list is destroyed.
    // Rows must still be white, with the darkest text pixel among the first 200 columns below a
    // grey of 100.
    QApplication::setPalette(dark);
    {
        CTarnixListCtrl list;
        list.resize(400, 120);
        list.InsertItem(0, QStringLiteral("/docs/a.odf"), 2);
        const QImage image = list.viewport()->grab().toImage();
        const int y = list.visualItemRect(list.topLevelItem(0)).center().y();
        EXPECT_EQ(image.pixelColor(300, y), QColor(Qt::white));
        // The text is dark on that white.
        int darkest = 255;
        for (int x = 0; x < 200; ++x) {
            darkest = std::min(darkest, qGray(image.pixel(x, y)));
        }
        EXPECT_LT(darkest, 100);
    }
    QApplication::setPalette(saved);
}

}  // namespace
}  // namespace qff
