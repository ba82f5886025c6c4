#pragma once

#include <csignal>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cli/ConsoleView.h"
#include "cli/WorkerHandover.h"
#include "cli/WorkerView.h"
#include "jobs/JobParams.h"
#include "jobs/PassRequest.h"

namespace qff {

// The workers of a batch run with more than one: each runs a pass over its share of the
// rows on its own thread, with its own workspace root (workspaceRoot + "-N") and its own
// jobRunning, while the calling thread prints what they report, row by row in the order
// of the list, on the real view.
class BatchWorkers {
  public:
    // shares: the rows of each worker, none empty.
    BatchWorkers(ConsoleView& view, const std::filesystem::path& workspaceRoot,
                 const std::vector<std::vector<int>>& shares,
                 const volatile std::sig_atomic_t& interrupted);

    // Runs pass(params, request) on every worker, over its share of what the real view
    // has now, and makes the calls they made on the real view. Returns the sum of what
    // the passes returned.
    int Run(const std::function<int(const JobParams&, PassRequest)>& pass, bool setRunning);

  private:
    // A stop reaches every worker, again and again: a pass that starts sets its flag.
    void PassOnStop();
    void Print();
    // Makes a pass's opening or closing calls on the view: all of the first worker's,
    // and of the others' only what prints something the first one did not print.
    void Replay(std::vector<WorkerCalls>& pieces);

    ConsoleView& view_;
    WorkerHandover handover_;
    std::unique_ptr<JobFlag[]> flags_;
    const volatile std::sig_atomic_t& interrupted_;
    std::vector<std::string> texts_;
    std::vector<std::unique_ptr<WorkerView>> views_;
    std::vector<std::filesystem::path> roots_;
};

}  // namespace qff
