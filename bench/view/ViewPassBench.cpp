// A repair pass through the real main view (offscreen) over N damaged packages, against
// the batch program's repair and save of the same files in the same run.
//
// For each N the batch program runs first (one worker, then one per processor), then
// the view lists the files and repairs them, timed from Repair files until the pass has
// ended and its log is on screen. Reported as ratios:
//   time_vs_batch_1_worker / time_vs_batch_all_workers: the view's pass against the
//     batch program's repair and save;
//   longest_gap_vs_100ms: the longest time the view's event loop did not turn during
//     the pass (a zero timer), against 100 ms;
//   rss_vs_200MB: the resident memory after the pass, with N rows and their log,
//     against 200 MB.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "PackageFixture.h"
#include "RunFix.h"
#include "feedback/ActivityLog.h"
#include "support/GuiTestStart.h"
#include "support/TestFiles.h"
#include "support/Zip.h"
#include "view/COrvantaView.h"
#include "view/ViewHost.h"

namespace {

namespace fs = std::filesystem;
using namespace qff;
using namespace qff::test;

class Host : public ViewHost {
  public:
    JobFlag& JobRunning() override { return running_; }
    void SetStatusText(const QString&) override {}
    void CloseFrame() override {}

  private:
    JobFlag running_{0};
};

// N formula packages with a thumbnail and a picture, each cut off where its central
// directory began.
class Corpus {
  public:
    explicit Corpus(int files) {
        fs::create_directory(dir_.path() / "in");
        for (int i = 0; i < files; ++i) {
            const fs::path path = dir_.path() / "in" / ("formula" + std::to_string(i) + ".odf");
            WriteFile(path, CutCentralDirectory(
                                BuildPackage(FormulaMembers("x over " + std::to_string(i), true))));
            names_ << QString::fromStdString(path.string());
        }
    }
    const fs::path& dir() const { return dir_.path(); }
    const QStringList& names() const { return names_; }

  private:
    TempDir dir_;
    QStringList names_;
};

double Seconds(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The batch program's repair and save of every file of the corpus. Its exit status
// goes to status: a run that did not save every file is still timed, and reported.
double BatchSeconds(const Corpus& corpus, int workers, int& status) {
    fs::remove_all(corpus.dir() / "out");
    fs::create_directory(corpus.dir() / "out");
    const auto start = std::chrono::steady_clock::now();
    status = RunShell("cd " + ShellQuote((corpus.dir() / "in").string()) + " && " +
                      ShellQuote(QFF_FIX_PROGRAM) + " -j " + std::to_string(workers) +
                      " --out ../out *.odf >/dev/null 2>&1");
    return Seconds(start);
}

double ResidentMegabytes() {
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmRSS:") {
            double kb = 0;
            status >> kb;
            return kb / 1024.0;
        }
        status.ignore(4096, '\n');
    }
    return 0.0;
}

void BM_ViewRepairPass(benchmark::State& state) {
    const int files = static_cast<int>(state.range(0));
    const Corpus corpus(files);
    const int processors = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    double batchOne = 0;
    double batchAll = 0;
    double view = 0;
    double longestGap = 0;
    double rss = 0;
    int repaired = 0;
    int statusOne = 0;
    int statusAll = 0;
    for (auto _ : state) {
        batchOne += BatchSeconds(corpus, 1, statusOne);
        batchAll += BatchSeconds(corpus, processors, statusAll);

        Host host;
        COrvantaView window(&host);
        window.resize(1024, 700);
        window.show();
        window.AddChosenFiles(corpus.names());
        QApplication::processEvents();

        QElapsedTimer sinceTurn;
        qint64 gap = 0;
        QTimer turns;
        QObject::connect(&turns, &QTimer::timeout,
                         [&] { gap = std::max(gap, sinceTurn.restart()); });
        QEventLoop loop;
        QObject::connect(&window, &COrvantaView::passFinished, &loop, &QEventLoop::quit);
        const auto start = std::chrono::steady_clock::now();
        sinceTurn.start();
        turns.start(0);
        window.OnRepairFiles();
        loop.exec();
        QApplication::processEvents();  // the last paint the user waits for
        view += Seconds(start);
        turns.stop();
        longestGap = std::max(longestGap, gap / 1000.0);
        rss = std::max(rss, ResidentMegabytes());
        repaired = 0;
        for (int row = 0; row < window.RowCount(); ++row) {
            repaired += window.RowMark(row);
        }
        window.WipeWorkspaceForClose();
    }
    const auto runs = static_cast<double>(state.iterations());
    state.counters["batch_status_1_worker"] = statusOne;
    state.counters["batch_status_all_workers"] = statusAll;
    if (repaired != files) {
        state.SkipWithError("the view did not repair every file");
        return;
    }
    state.counters["time_vs_batch_1_worker"] = view / batchOne;
    state.counters["time_vs_batch_all_workers"] = view / batchAll;
    state.counters["longest_gap_vs_100ms"] = longestGap / 0.1;
    state.counters["rss_vs_200MB"] = rss / 200.0;
    state.counters["view_s"] = view / runs;
    state.counters["batch_1_worker_s"] = batchOne / runs;
    state.counters["rss_MB"] = rss;
}
BENCHMARK(BM_ViewRepairPass)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    const qff::test::GuiTestStart start;
    if (!start.Ready()) {
        return 2;
    }
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
