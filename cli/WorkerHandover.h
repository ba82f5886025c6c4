#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "jobs/JobView.h"

namespace qff {

// One call a worker's pass made on its view, to be made again on the real one. Calls
// that print something carry a key (what they print, and where), so that a pass's
// opening or closing lines that every worker wrote alike are printed once.
struct WorkerCall {
    std::string key;
    std::function<void(JobView&)> run;
};
using WorkerCalls = std::vector<WorkerCall>;

// What the workers hand to the thread that prints: every row's calls, and each
// worker's opening and closing calls of the pass.
class WorkerHandover {
  public:
    explicit WorkerHandover(int workers) : heads_(workers), tails_(workers) {}

    void PutHead(int worker, WorkerCalls calls);
    void PutRow(int row, WorkerCalls calls);
    // The worker's pass has ended.
    void PutTail(int worker, WorkerCalls calls);

    // Waits until take(...) finds what it looks for, or every worker has ended;
    // calls tick() at least every few milliseconds meanwhile. Returns what take gave.
    template <typename Take>
    auto Wait(Take take, const std::function<void()>& tick) {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            auto found = take();
            if (found || finished_ == static_cast<int>(tails_.size())) {
                return found;
            }
            ready_.wait_for(lock, std::chrono::milliseconds(20));
            lock.unlock();
            tick();
            lock.lock();
        }
    }

    // Call with the lock held, through Wait.
    std::optional<WorkerCalls> TakeRow(int row);
    std::optional<std::vector<WorkerCalls>> TakeAllHeads() { return TakeAll(heads_); }
    std::optional<std::vector<WorkerCalls>> TakeAllTails() { return TakeAll(tails_); }

    void Reset();

  private:
    // Every worker's piece once all are there.
    static std::optional<std::vector<WorkerCalls>> TakeAll(
        std::vector<std::optional<WorkerCalls>>& pieces);

    std::mutex mutex_;
    std::condition_variable ready_;
    std::vector<std::optional<WorkerCalls>> heads_;
    std::vector<std::optional<WorkerCalls>> tails_;
    std::map<int, WorkerCalls> rows_;
    int finished_ = 0;
};

}  // namespace qff
