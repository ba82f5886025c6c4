/*
 * Runs a pass over several worker threads and replays their view calls on the calling thread in
 * row order. Run starts one thread per share, each with its own WorkerView, JobFlag and root. Then
 * Print plays each piece on view_ once handover_ has it, and only after that are the threads
 * joined. Print's waits call PassOnStop, which carries a stop to every worker.
 */
#include "cli/BatchWorkers.h"

#include <algorithm>
#include <optional>
#include <thread>
#include <utility>

#include "cli/SignalsBlocked.h"

namespace qff {

BatchWorkers::BatchWorkers(ConsoleView& view, const std::filesystem::path& workspaceRoot,
                           const std::vector<std::vector<int>>& shares,
                           const volatile std::sig_atomic_t& interrupted)
    : view_(view),
      handover_(static_cast<int>(shares.size())),
      flags_(new JobFlag[shares.size()]),
      interrupted_(interrupted) {
    for (const ConsoleView::Row& row : view.rows()) {
        texts_.push_back(row.text);
    }
    for (std::size_t w = 0; w < shares.size(); ++w) {
        flags_[w].store(0, std::memory_order_relaxed);
        views_.push_back(
            std::make_unique<WorkerView>(texts_, shares[w], handover_, static_cast<int>(w)));
        // Worker w's root is workspaceRoot with "-" and w + 1 appended: for /tmp/ws, the first
        // worker uses /tmp/ws-1.
        roots_.push_back(workspaceRoot.string() + "-" + std::to_string(w + 1));
    }
}

int BatchWorkers::Run(const std::function<int(const JobParams&, PassRequest)>& pass,
                      bool setRunning) {
    handover_.Reset();
    const PassRequest whole = view_.Request();
    std::vector<int> results(views_.size(), 0);
    std::vector<std::thread> threads;
    {
        // The threads start while signals are blocked, which keeps the stop signal on the calling
        // thread.
        const SignalsBlocked blocked;
        for (std::size_t w = 0; w < views_.size(); ++w) {
            if (setRunning) {
                // The flag starts at 0 if a stop came first, so the worker stops at its first
                // file. With setRunning false the flags keep their values.
                flags_[w].store(interrupted_ ? 0 : 1, std::memory_order_relaxed);
            }
            threads.emplace_back([this, w, &pass, &results, share = views_[w]->Share(whole)] {
                WorkerView& v = *views_[w];
                v.BeginPass();
                // Each thread writes only its own slot, and the sum is read after every join.
                results[w] = pass(JobParams{&v, &flags_[w], roots_[w]}, share);
                v.EndPass();
            });
        }
    }
    Print();
    for (std::thread& thread : threads) {
        thread.join();
    }
    int sum = 0;
    for (const int result : results) {
        sum += result;
    }
    return sum;
}

void BatchWorkers::PassOnStop() {
    if (interrupted_) {
        for (std::size_t w = 0; w < views_.size(); ++w) {
            flags_[w].store(0, std::memory_order_relaxed);
        }
    }
}

void BatchWorkers::Print() {
    const std::function<void()> tick = [this] { PassOnStop(); };
    if (auto heads = handover_.Wait([this] { return handover_.TakeAllHeads(); }, tick)) {
        Replay(*heads);
    }
    const int total = static_cast<int>(texts_.size());
    for (int row = 0; row < total; ++row) {
        std::optional<WorkerCalls> calls =
            handover_.Wait([this, row] { return handover_.TakeRow(row); }, tick);
        if (!calls) {
            continue;  // the worker's pass never reached the row
        }
        view_.BeginFile(row);
        for (WorkerCall& call : *calls) {
            call.run(view_);
        }
        // Positions are one-based: after row 0 the bar stands at 1.
        view_.SetTotalPosition(row + 1);
    }
    if (auto tails = handover_.Wait([this] { return handover_.TakeAllTails(); }, tick)) {
        Replay(*tails);
    }
}

// Worker 0's calls all run, and their keys are kept. Another worker's call runs only if it has a
// key that worker 0 did not print. So worker 1's key A is dropped when worker 0 printed A, and so
// is each of worker 1's calls without a key.
void BatchWorkers::Replay(std::vector<WorkerCalls>& pieces) {
    std::vector<std::string> printed;
    for (std::size_t w = 0; w < pieces.size(); ++w) {
        for (WorkerCall& call : pieces[w]) {
            if (w == 0) {
                if (!call.key.empty()) {
                    printed.push_back(call.key);
                }
                call.run(view_);
            } else if (!call.key.empty() &&
                       std::find(printed.begin(), printed.end(), call.key) == printed.end()) {
                call.run(view_);
            }
        }
    }
}

}  // namespace qff
