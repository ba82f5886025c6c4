/*
 * Collects what worker threads record, under one mutex, for a printing thread that waits in Wait.
 * Workers store their heads, rows and tails and wake the waiter. The waiter, holding the lock,
 * takes rows one by one, and heads or tails only once every worker's piece is in. Taking moves a
 * piece out, and Reset empties everything.
 */
#include "cli/WorkerHandover.h"

#include <algorithm>
#include <utility>

namespace qff {

void WorkerHandover::PutHead(int worker, WorkerCalls calls) {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        heads_[static_cast<std::size_t>(worker)] = std::move(calls);
    }
    // Notified after the lock is released, so the woken waiter can take the lock at once.
    ready_.notify_all();
}

void WorkerHandover::PutRow(int row, WorkerCalls calls) {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        // A second piece for the same row replaces the first if it has not been taken yet.
        rows_[row] = std::move(calls);
    }
    ready_.notify_all();
}

void WorkerHandover::PutTail(int worker, WorkerCalls calls) {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        tails_[static_cast<std::size_t>(worker)] = std::move(calls);
        // Wait stops once this equals the number of workers, even when take finds nothing.
        ++finished_;
    }
    ready_.notify_all();
}

std::optional<WorkerCalls> WorkerHandover::TakeRow(int row) {
    // No lock here: the caller already holds mutex_ inside Wait.
    const auto it = rows_.find(row);
    if (it == rows_.end()) {
        return std::nullopt;
    }
    WorkerCalls calls = std::move(it->second);
    rows_.erase(it);
    return calls;
}

void WorkerHandover::Reset() {
    const std::lock_guard<std::mutex> lock(mutex_);
    for (auto& head : heads_) {
        head.reset();
    }
    for (auto& tail : tails_) {
        tail.reset();
    }
    rows_.clear();
    finished_ = 0;
}

std::optional<std::vector<WorkerCalls>> WorkerHandover::TakeAll(
    std::vector<std::optional<WorkerCalls>>& pieces) {
    // With three workers and two heads in, this yields nothing and leaves both heads in place.
    if (!std::all_of(pieces.begin(), pieces.end(), [](const auto& p) { return p.has_value(); })) {
        return std::nullopt;
    }
    std::vector<WorkerCalls> all;
    for (auto& piece : pieces) {
        all.push_back(std::move(*piece));
        piece.reset();
    }
    return all;
}

}  // namespace qff
