// The view going away while its pass still runs: it stops the pass, lets it finish
// and never touches the thread after the thread's end has been handled.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSemaphore>
#include <QThread>
#include <memory>

#include "PackageFixture.h"
#include "engine/RepairWorkspace.h"
#include "view/COrvantaView.h"
#include "view/ViewHost.h"

namespace qff::test {
namespace {

namespace fs = std::filesystem;

class BareHost : public ViewHost {
  public:
    JobFlag& JobRunning() override { return running; }
    void SetStatusText(const QString&) override {}
    void CloseFrame() override {}
    JobFlag running{0};
};

TEST(ViewTeardown, ThreadEndingDuringTheDestructorIsWaitedForSafely) {
    TempDir in;
    QStringList paths;
    for (int i = 0; i < 3; ++i) {
        const fs::path path = in.path() / ("f" + std::to_string(i) + ".odf");
        WriteFile(path, BuildPackage(FormulaMembers(path.string(), false)));
        paths << QString::fromStdString(path.string());
    }
    BareHost host;
    auto* view = new COrvantaView(&host);
    view->AddDroppedFiles(paths);
    view->OnRepairFiles();
    QThread* thread = view->PassThread();
    ASSERT_NE(thread, nullptr);
    // Holds the worker between announcing its end and ending, so the announcement
    // reaches the view while the destructor still waits for the thread.
    QObject::connect(thread, &QThread::finished, [] { QThread::msleep(300); });

    delete view;
    EXPECT_EQ(host.running.load(), 0);
    WipeFolder(GetWorkspaceRoot());
}

TEST(ViewTeardown, ThreadEndQueuedBeforeTheDestructorIsNotHandledInItsWait) {
    TempDir in;
    const fs::path path = in.path() / "f.odf";
    WriteFile(path, BuildPackage(FormulaMembers(path.string(), false)));
    BareHost host;
    // The worker announces its end, which queues the call of the view's handler, and
    // is then held before it ends; only then does the view go away, and its wait loop
    // meets the queued call while the thread is still alive. Until the announcement
    // this thread must carry out the pass's calls; should it happen to handle the end
    // itself in the moment between queueing and announcing, the round proves nothing
    // and is run again.
    bool queuedBeforeDestructor = false;
    for (int round = 0; round < 20 && !queuedBeforeDestructor; ++round) {
        auto* view = new COrvantaView(&host);
        int ended = 0;
        QObject::connect(view, &COrvantaView::passFinished, [&] { ++ended; });
        view->AddDroppedFiles({QString::fromStdString(path.string())});
        view->OnRepairFiles();
        QThread* thread = view->PassThread();
        ASSERT_NE(thread, nullptr);
        QSemaphore announced;
        // Without a context object the call runs on the worker itself.
        QObject::connect(thread, &QThread::finished, [&announced] {
            announced.release();
            QThread::msleep(300);
        });
        QElapsedTimer waited;
        waited.start();
        while (!announced.tryAcquire(1, 1)) {
            QCoreApplication::processEvents();
            ASSERT_LT(waited.elapsed(), 30000) << "the pass never ended";
        }
        queuedBeforeDestructor = view->PassThread() != nullptr;

        delete view;
        EXPECT_EQ(host.running.load(), 0);
        if (queuedBeforeDestructor) {
            // The view was gone before its handler could run: nothing announced.
            EXPECT_EQ(ended, 0);
        }
    }
    EXPECT_TRUE(queuedBeforeDestructor);
    WipeFolder(GetWorkspaceRoot());
}

}  // namespace
}  // namespace qff::test
