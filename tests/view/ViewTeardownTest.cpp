// The view going away while its pass still runs: it stops the pass, lets it finish
// and never touches the thread after the thread's end has been handled.

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace qff::test
