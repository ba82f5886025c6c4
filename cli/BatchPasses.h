#pragma once

#include <csignal>
#include <filesystem>

#include "cli/ConsoleView.h"
#include "jobs/JobParams.h"

namespace qff {

// The repair pass and then, unless the user stopped the run, the save pass over the
// rows of a batch run's view.
//
// With one worker the passes run as the window runs them, on the calling thread. With
// more, the rows are dealt out in turn (rows of the same file name to one worker, so they
// are saved in the order given) and every worker runs both passes over its own rows on its
// own thread, with its own workspace root inside workspaceFolder and its own jobRunning.
// The calling thread hands each row's calls on to view whole and in the order of the rows,
// once the worker is done with the row, with the pass's opening and closing calls once; so
// view sees the calls a one-worker run makes, apart from the per-file bar, and the log,
// the notices, the summary and the rebuilt packages come out the same.
//
// interrupted is the user's stop (a signal handler sets it; only the calling thread
// takes the signal while workers run). From the moment it is set every worker stops at
// its next file, as one pass does at a Stop, and no save pass starts. running is the
// flag of the one-worker run and the flag the handler clears.
struct PassOutcome {
    bool allRepaired = false;
    bool allSaved = false;
};

PassOutcome RunBatchPasses(ConsoleView& view, JobFlag& running,
                           const std::filesystem::path& workspaceFolder, int workers,
                           const volatile std::sig_atomic_t& interrupted);

// The number of processors this process may run on (at least 1).
int ProcessorCount();

}  // namespace qff
