#include "cli/BatchPasses.h"

#include <sched.h>

#include <algorithm>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "cli/BatchWorkers.h"
#include "jobs/RepairJob.h"
#include "jobs/SaveJob.h"

namespace qff {

namespace fs = std::filesystem;

namespace {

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
    BatchWorkers pool(view, workspaceRoot, shares, interrupted);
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
