// The way a pass's changes reach the window: a worker that writes log lines, moves the
// bars and changes row icons does not wait for the window, yet everything arrives in
// the order written; reads and whole passes still see every change made before them.

#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <chrono>
#include <future>
#include <thread>

#include "PackageFixture.h"
#include "WindowFixture.h"
#include "controls/CTarnixListCtrl.h"
#include "engine/EngineHost.h"
#include "feedback/ActivityLog.h"
#include "feedback/CEstProgressCtrl.h"
#include "view/COrvantaView.h"
#include "view/ViewJobBridge.h"

namespace qff::test {
namespace {

namespace fs = std::filesystem;

class PassQueue : public WindowTest {
  protected:
    void SetUp() override {
        WindowTest::SetUp();
        MakeWindow();
    }
    CTarnixListCtrl& List() { return *Find<CTarnixListCtrl>("FileList"); }
    ActivityLog& Log() { return *Find<ActivityLog>("ActivityLog"); }

    // The colour of the first character of a log line.
    QColor LineColour(int line) {
        const QTextBlock block = Log().document()->findBlockByNumber(line);
        QTextCursor cursor(Log().document());
        cursor.setPosition(block.position() + 1);
        return cursor.charFormat().foreground().color();
    }

    TempDir in;
};

// A worker writes a whole pass's worth of changes while the window's thread does not
// turn its event loop at all: with a blocking call per change it could not finish.
// Once the window turns, every line is there in order with its colour, every row has
// its icon, and a read the worker makes afterwards sees all of its own changes.
TEST_F(PassQueue, AWorkerDoesNotWaitForTheWindowAndEverythingArrivesInOrder) {
    constexpr int kRows = 50;
    constexpr int kLinesPerRow = 40;
    QStringList paths;
    for (int i = 0; i < kRows; ++i) {
        paths << QStringLiteral("/nowhere/q%1.odf").arg(i);
    }
    SelectFiles(paths);
    Log().SetLogText(QString());
    ViewJobBridge bridge(View());

    const ColorRef colours[] = {kLogBlack, kLogGreen, kLogRed};
    auto worker = std::async(std::launch::async, [&] {
        bridge.SetTotalRange(kRows);
        for (int row = 0; row < kRows; ++row) {
            for (int line = 0; line < kLinesPerRow; ++line) {
                bridge.AppendLogLine(std::to_string(row) + ":" + std::to_string(line) + "\r\n",
                                     colours[(row + line) % 3]);
            }
            bridge.SetRowIcon(
                row, row % 2 == 0 ? JobView::RowIcon::Repaired : JobView::RowIcon::NotRepaired);
            bridge.SetRowMark(row, row % 2 == 0 ? 1 : 0);
            bridge.SetTotalPosition(row + 1);
        }
    });
    ASSERT_EQ(worker.wait_for(std::chrono::seconds(20)), std::future_status::ready)
        << "the worker waited for the window";
    worker.get();

    // A call a worker waits for comes after everything the worker queued before it.
    const fs::path folder = "/nowhere/folder-of-q0";
    auto reader = std::async(std::launch::async, [&] { bridge.SetRowFolder(0, folder); });
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return reader.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
        20000));
    reader.get();
    int marked = 0;
    for (int row = 0; row < kRows; ++row) {
        marked += View().RowMark(row);
    }
    EXPECT_EQ(marked, kRows / 2);
    EXPECT_EQ(View().RowFolder(0), folder);

    QStringList expected;
    for (int row = 0; row < kRows; ++row) {
        for (int line = 0; line < kLinesPerRow; ++line) {
            expected << QStringLiteral("%1:%2").arg(row).arg(line);
        }
    }
    QStringList lines = Log().LogText().split('\n');
    ASSERT_EQ(lines.takeLast(), QString());
    ASSERT_EQ(lines, expected);
    const QColor qtColours[] = {QColor(0, 0, 0), QColor(0, 153, 0), QColor(255, 0, 0)};
    for (int i = 0; i < expected.size(); i += 37) {
        EXPECT_EQ(LineColour(i), qtColours[(i / kLinesPerRow + i % kLinesPerRow) % 3])
            << "line " << i;
    }
    for (int row = 0; row < kRows; ++row) {
        EXPECT_EQ(List().GetItemImage(row), row % 2 == 0 ? 1 : 0) << "row " << row;
    }
    EXPECT_EQ(Find<CEstProgressCtrl>("TotalProgress")->GetPos(), kRows);
}

// A real pass over many files: the log holds each file's block in the list's order,
// complete when the pass has ended, and every row carries its tick.
TEST_F(PassQueue, ARepairPassLogsEveryFileInOrder) {
    QStringList paths;
    for (int i = 0; i < 40; ++i) {
        paths << Q(MakeDamagedPackage(in.path(), "r" + std::to_string(i) + ".odf", "x", false));
    }
    SelectFiles(paths);
    RepairAndWait();
    const QString log = LogText();
    qsizetype at = 0;
    for (int row = 0; row < paths.size(); ++row) {
        SCOPED_TRACE(row);
        const qsizetype repaired = log.indexOf(paths[row] + "  Repaired....\n", at);
        ASSERT_GE(repaired, at);
        at = repaired + 1;
        EXPECT_EQ(List().GetItemImage(row), 1);
        EXPECT_EQ(List().GetItemData(row), 1);
    }
    EXPECT_GT(log.indexOf("Repairing process completed....", at), at);
}

// Stop, clicked whenever the user likes while the worker runs ahead of the window,
// still ends the pass after at most the file in hand: no more than one row past those
// the window showed ticked when Stop was clicked gets repaired.
TEST_F(PassQueue, StopEndsThePassWithinOneFile) {
    QStringList paths;
    for (int i = 0; i < 30; ++i) {
        paths << Q(MakeDamagedPackage(in.path(), "s" + std::to_string(i) + ".odf", "x", false));
    }
    SelectFiles(paths);
    int tickedAtStop = -1;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (tickedAtStop >= 0 || !Control("Stop")->isEnabled()) {
            return;
        }
        int ticked = 0;
        while (ticked < List().GetItemCount() && List().GetItemImage(ticked) == 1) {
            ++ticked;
        }
        if (ticked >= 2) {
            tickedAtStop = ticked;
            Click("Stop");
        }
    });
    poll.start(0);
    RepairAndWait();
    poll.stop();
    ASSERT_GE(tickedAtStop, 2);
    int repaired = 0;
    while (repaired < List().GetItemCount() && List().GetItemData(repaired) == 1) {
        ++repaired;
    }
    EXPECT_LE(repaired, tickedAtStop + 1);
    ASSERT_LT(repaired, paths.size());
    for (int row = repaired; row < paths.size(); ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(List().GetItemData(row), 0);
        EXPECT_EQ(List().GetItemImage(row), 0);
        EXPECT_TRUE(LogText().contains(
            paths[row] + " file is not extracting as process has been stop by the user.... "));
    }
}

}  // namespace
}  // namespace qff::test
