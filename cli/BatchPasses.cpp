#include "cli/BatchPasses.h"

#include <pthread.h>
#include <sched.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "jobs/RepairJob.h"
#include "jobs/SaveJob.h"

namespace qff {

namespace fs = std::filesystem;

namespace {

// One call a worker's pass made on its view, to be made again on the real one. Calls
// that print something carry a key (what they print, and where), so that a pass's
// opening or closing lines that every worker wrote alike are printed once.
struct Call {
    std::string key;
    std::function<void(JobView&)> run;
};
using Calls = std::vector<Call>;

// What the workers hand to the thread that prints: every row's calls, and each
// worker's opening and closing calls of the pass.
class Handover {
  public:
    explicit Handover(int workers) : heads_(workers), tails_(workers) {}

    void PutHead(int worker, Calls calls) {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            heads_[static_cast<std::size_t>(worker)] = std::move(calls);
        }
        ready_.notify_all();
    }
    void PutRow(int row, Calls calls) {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            rows_[row] = std::move(calls);
        }
        ready_.notify_all();
    }
    // The worker's pass has ended.
    void PutTail(int worker, Calls calls) {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            tails_[static_cast<std::size_t>(worker)] = std::move(calls);
            ++finished_;
        }
        ready_.notify_all();
    }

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
    std::optional<Calls> TakeRow(int row) {
        const auto it = rows_.find(row);
        if (it == rows_.end()) {
            return std::nullopt;
        }
        Calls calls = std::move(it->second);
        rows_.erase(it);
        return calls;
    }
    std::optional<std::vector<Calls>> TakeAllHeads() { return TakeAll(heads_); }
    std::optional<std::vector<Calls>> TakeAllTails() { return TakeAll(tails_); }
    void Reset() {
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

  private:
    // Every worker's piece once all are there.
    static std::optional<std::vector<Calls>> TakeAll(std::vector<std::optional<Calls>>& pieces) {
        if (!std::all_of(pieces.begin(), pieces.end(),
                         [](const auto& p) { return p.has_value(); })) {
            return std::nullopt;
        }
        std::vector<Calls> all;
        for (auto& piece : pieces) {
            all.push_back(std::move(*piece));
            piece.reset();
        }
        return all;
    }

    std::mutex mutex_;
    std::condition_variable ready_;
    std::vector<std::optional<Calls>> heads_;
    std::vector<std::optional<Calls>> tails_;
    std::map<int, Calls> rows_;
    int finished_ = 0;
};

// The view one worker's passes run on: some rows of the batch, in their order, with their marks and
// folders kept here for the worker alone. Every call that changes the real view is recorded with
// the row's place in the batch and handed over in pieces: the pass's opening calls (up to its first
// row), each row's calls (from the pass reading the row until it moves the total bar on, as
// ConsoleView attributes notices), and its closing calls. The per-file bar is left out: several
// files are in hand at once.
class WorkerView : public JobView {
  public:
    WorkerView(const std::vector<std::string>& texts, std::vector<int> rows, Handover& handover,
               int worker)
        : texts_(texts), global_(std::move(rows)), handover_(handover), worker_(worker) {}

    // The worker's rows of the whole run's request, in their order.
    PassRequest Share(const PassRequest& whole) const {
        PassRequest share = whole;
        share.rows.clear();
        for (const int row : global_) {
            share.rows.push_back(whole.rows.at(static_cast<std::size_t>(row)));
        }
        return share;
    }

    void BeginPass() {
        opening_ = true;
        inRow_ = false;
        row_ = -1;
        rowCalls_.clear();
        loose_.clear();
    }

    void EndPass() {
        if (opening_) {
            handover_.PutHead(worker_, std::move(loose_));
            loose_.clear();
        } else {
            handover_.PutRow(Global(row_), std::move(rowCalls_));
        }
        handover_.PutTail(worker_, std::move(loose_));
    }

    // EngineHost
    void AppendLogLine(const std::string& text, ColorRef colour) override {
        Record("L" + std::to_string(colour) + text,
               [text, colour](JobView& v) { v.AppendLogLine(text, colour); });
    }
    int ShowAppMessage(const std::string& text, unsigned style) override {
        Record("A" + text, [text, style](JobView& v) { v.ShowAppMessage(text, style); });
        return ConsoleView::Answer(style);
    }
    void ResetFileEstimate() override {}
    void SetFileRange(int) override {}
    void SetFilePosition(int) override {}

    // JobView
    void BeginFile(int row) override {
        if (!inRow_ || row != row_) {
            StartRow(row);
        }
    }
    void SetRowMark(int row, int mark) override {
        const int g = Global(row);
        Record({}, [g, mark](JobView& v) { v.SetRowMark(g, mark); });
    }
    void SetRowIcon(int row, RowIcon icon) override {
        const int g = Global(row);
        Record({}, [g, icon](JobView& v) { v.SetRowIcon(g, icon); });
    }
    void SetRowFolder(int row, const fs::path& folder) override {
        const int g = Global(row);
        Record({}, [g, folder](JobView& v) { v.SetRowFolder(g, folder); });
    }
    void ReportRepairOutcome(int row, const ExtractSummary& summary) override {
        const int g = Global(row);
        Record({}, [g, summary](JobView& v) { v.ReportRepairOutcome(g, summary); });
    }
    void SetLogText(const std::string& text) override {
        Record(text.empty() ? std::string() : "T" + text,
               [text](JobView& v) { v.SetLogText(text); });
    }
    void ShowHint(Hint hint) override {
        Record({}, [hint](JobView& v) { v.ShowHint(hint); });
    }
    void ResetTotalEstimate() override {
        Record({}, [](JobView& v) { v.ResetTotalEstimate(); });
    }
    void SetTotalRange(int upper) override {
        const int upperOfBatch = upper == RowCount() ? Total() : upper;
        Record({}, [upperOfBatch](JobView& v) { v.SetTotalRange(upperOfBatch); });
    }
    void SetTotalPosition(int position) override {
        // Moving the bar on ends the row in hand; the printing side moves the real bar
        // as it prints the rows in order.
        if (inRow_) {
            inRow_ = false;
            return;
        }
        const int positionOfBatch = position == RowCount() ? Total() : position;
        Record({}, [positionOfBatch](JobView& v) { v.SetTotalPosition(positionOfBatch); });
    }
    void ShowProgressRow(Bar bar, bool show) override {
        Record({}, [bar, show](JobView& v) { v.ShowProgressRow(bar, show); });
    }
    void Relayout() override {
        Record({}, [](JobView& v) { v.Relayout(); });
    }
    void ShowPreview(PreviewState state) override {
        Record({}, [state](JobView& v) { v.ShowPreview(state); });
    }
    void EnableButton(Button button, bool enable) override {
        Record({}, [button, enable](JobView& v) { v.EnableButton(button, enable); });
    }
    void ShowButton(Button button, bool show) override {
        Record({}, [button, show](JobView& v) { v.ShowButton(button, show); });
    }
    void EnableSaveGroup(bool enable) override {
        Record({}, [enable](JobView& v) { v.EnableSaveGroup(enable); });
    }
    void SetFlag(Flag flag, bool value) override {
        Record({}, [flag, value](JobView& v) { v.SetFlag(flag, value); });
    }
    int ShowViewMessage(const std::string& text, unsigned style) override {
        Record("V" + text, [text, style](JobView& v) { v.ShowViewMessage(text, style); });
        return ConsoleView::Answer(style);
    }

  private:
    int Global(int row) const { return global_.at(static_cast<std::size_t>(row)); }
    int Total() const { return static_cast<int>(texts_.size()); }
    int RowCount() const { return static_cast<int>(global_.size()); }

    void Record(std::string key, std::function<void(JobView&)> run) {
        (inRow_ ? rowCalls_ : loose_).push_back(Call{std::move(key), std::move(run)});
    }

    // Hands over what came before row: the opening calls, or the row before with any
    // calls made after its end.
    void StartRow(int row) {
        if (opening_) {
            handover_.PutHead(worker_, std::move(loose_));
            opening_ = false;
        } else {
            for (Call& call : loose_) {
                rowCalls_.push_back(std::move(call));
            }
            handover_.PutRow(Global(row_), std::move(rowCalls_));
        }
        loose_.clear();
        rowCalls_.clear();
        row_ = row;
        inRow_ = true;
    }

    const std::vector<std::string>& texts_;
    const std::vector<int> global_;
    Handover& handover_;
    const int worker_;

    bool opening_ = true;
    bool inRow_ = false;
    int row_ = -1;
    Calls rowCalls_;
    Calls loose_;
};

// Makes a pass's opening or closing calls on view: all of the first worker's, and of
// the others' only what prints something the first one did not print.
void Replay(JobView& view, std::vector<Calls>& pieces) {
    std::vector<std::string> printed;
    for (std::size_t w = 0; w < pieces.size(); ++w) {
        for (Call& call : pieces[w]) {
            if (w == 0) {
                if (!call.key.empty()) {
                    printed.push_back(call.key);
                }
                call.run(view);
            } else if (!call.key.empty() &&
                       std::find(printed.begin(), printed.end(), call.key) == printed.end()) {
                call.run(view);
            }
        }
    }
}

// Signals go to the thread that prints while the workers run: the handler's flag is
// then seen by the thread that passes it on.
class SignalsBlocked {
  public:
    SignalsBlocked() {
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, SIGINT);
        sigaddset(&set, SIGTERM);
        pthread_sigmask(SIG_BLOCK, &set, &old_);
    }
    ~SignalsBlocked() { pthread_sigmask(SIG_SETMASK, &old_, nullptr); }
    SignalsBlocked(const SignalsBlocked&) = delete;
    SignalsBlocked& operator=(const SignalsBlocked&) = delete;

  private:
    sigset_t old_{};
};

// Deals the rows out to at most count workers in turn, except that rows whose packages share a
// file name (and so the names they are saved under) go to the worker of the first of
// them: that worker saves them one after the other, in the order of the list, so the
// last one's package is the one that stays, as with one worker.
std::vector<std::vector<int>> DealRows(const std::vector<std::string>& texts, int count) {
    std::vector<std::vector<int>> shares(static_cast<std::size_t>(count));
    std::map<std::string, std::size_t> workerOfName;
    std::size_t next = 0;
    for (std::size_t row = 0; row < texts.size(); ++row) {
        const std::string name = fs::path(texts[row]).filename().string();
        const auto [it, added] = workerOfName.emplace(name, next);
        if (added) {
            next = (next + 1) % shares.size();
        }
        shares[it->second].push_back(static_cast<int>(row));
    }
    // Fewer names than workers: the workers without a row are not needed.
    std::erase_if(shares, [](const std::vector<int>& share) { return share.empty(); });
    return shares;
}

class Workers {
  public:
    // shares: the rows of each worker, none empty.
    Workers(ConsoleView& view, const fs::path& workspaceRoot,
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
            roots_.push_back(workspaceRoot.string() + "-" + std::to_string(w + 1));
        }
    }

    // Runs pass(params, request) on every worker, over its share of what the real view
    // has now, and makes the calls they made on the real view. Returns the sum of what
    // the passes returned.
    int Run(const std::function<int(const JobParams&, PassRequest)>& pass, bool setRunning) {
        handover_.Reset();
        const PassRequest whole = view_.Request();
        std::vector<int> results(views_.size(), 0);
        std::vector<std::thread> threads;
        {
            const SignalsBlocked blocked;
            for (std::size_t w = 0; w < views_.size(); ++w) {
                if (setRunning) {
                    flags_[w].store(interrupted_ ? 0 : 1, std::memory_order_relaxed);
                }
                threads.emplace_back([this, w, &pass, &results, share = views_[w]->Share(whole)] {
                    WorkerView& v = *views_[w];
                    v.BeginPass();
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

  private:
    // A stop reaches every worker, again and again: a pass that starts sets its flag.
    void PassOnStop() {
        if (interrupted_) {
            for (std::size_t w = 0; w < views_.size(); ++w) {
                flags_[w].store(0, std::memory_order_relaxed);
            }
        }
    }

    void Print() {
        const std::function<void()> tick = [this] { PassOnStop(); };
        if (auto heads = handover_.Wait([this] { return handover_.TakeAllHeads(); }, tick)) {
            Replay(view_, *heads);
        }
        const int total = static_cast<int>(texts_.size());
        for (int row = 0; row < total; ++row) {
            std::optional<Calls> calls =
                handover_.Wait([this, row] { return handover_.TakeRow(row); }, tick);
            if (!calls) {
                continue;  // the worker's pass never reached the row
            }
            view_.BeginFile(row);
            for (Call& call : *calls) {
                call.run(view_);
            }
            view_.SetTotalPosition(row + 1);
        }
        if (auto tails = handover_.Wait([this] { return handover_.TakeAllTails(); }, tick)) {
            Replay(view_, *tails);
        }
    }

    ConsoleView& view_;
    Handover handover_;
    std::unique_ptr<JobFlag[]> flags_;
    const volatile std::sig_atomic_t& interrupted_;
    std::vector<std::string> texts_;
    std::vector<std::unique_ptr<WorkerView>> views_;
    std::vector<fs::path> roots_;
};

bool AllRepaired(const ConsoleView& view) {
    return std::all_of(view.rows().begin(), view.rows().end(),
                       [](const ConsoleView::Row& row) { return row.mark == 1; });
}

}  // namespace

int ProcessorCount() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) {
        return CPU_COUNT(&set);
    }
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

PassOutcome RunBatchPasses(ConsoleView& view, JobFlag& running, const fs::path& workspaceRoot,
                           int workers, const volatile std::sig_atomic_t& interrupted) {
    PassOutcome outcome;
    const JobParams params{&view, &running, workspaceRoot};
    RepairJob repair(params, view.Request());
    repair.Start();
    std::vector<std::vector<int>> shares;
    if (workers > 1) {
        std::vector<std::string> texts;
        for (const ConsoleView::Row& row : view.rows()) {
            texts.push_back(row.text);
        }
        shares = DealRows(texts, workers);
    }
    if (shares.size() <= 1) {
        repair.Run();
        outcome.allRepaired = AllRepaired(view);
        // A run stopped while repairing saves nothing: the user asked it to end.
        if (!interrupted) {
            SaveJob save(params, view.Request());
            save.Run();
            outcome.allSaved = save.saved() == static_cast<int>(view.rows().size());
        }
        return outcome;
    }
    Workers pool(view, workspaceRoot, shares, interrupted);
    pool.Run([](const JobParams& p, PassRequest r) { return RepairJob(p, std::move(r)).Run(); },
             true);
    outcome.allRepaired = AllRepaired(view);
    if (!interrupted) {
        const int saved = pool.Run(
            [](const JobParams& p, PassRequest r) {
                SaveJob save(p, std::move(r));
                save.Run();
                return save.saved();
            },
            false);
        outcome.allSaved = saved == static_cast<int>(view.rows().size());
    }
    return outcome;
}

}  // namespace qff
