// quillmark-fix: the batch front end. Runs the repair pass and then the save pass over
// the files of the command line, exactly as the window would, and prints the activity
// log, then one summary line on standard error. See CommandLine::Usage().

#include <stdlib.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "cli/BatchPasses.h"
#include "cli/BatchSummary.h"
#include "cli/CommandLine.h"
#include "cli/ConsoleView.h"
#include "cli/PrivateWorkspace.h"
#include "cli/SummaryFile.h"
#include "jobs/JobParams.h"

namespace {

namespace fs = std::filesystem;

qff::JobFlag gJobRunning{0};
volatile std::sig_atomic_t gInterrupted = 0;

// Ctrl+C asks the running pass to stop, as the window's Stop does: the pass finishes
// the file in hand, reports the rest as stopped, and the workspace is still wiped.
// A second Ctrl+C ends the program at once.
extern "C" void OnInterrupt(int) {
    gJobRunning.store(0, std::memory_order_relaxed);
    gInterrupted = 1;
    std::signal(SIGINT, SIG_DFL);
}

// A wrong command line: one line saying why, and where to read more.
int Fail(const std::string& message) {
    std::fprintf(stderr, "quillmark-fix: %s\nTry 'quillmark-fix --help'.\n", message.c_str());
    return 2;
}

// "quillmark-fix: FILE: reason", as for a file the run cannot use.
int FailOn(const std::string& file, const std::string& reason) {
    std::fprintf(stderr, "quillmark-fix: %s: %s\n", file.c_str(), reason.c_str());
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    const qff::CommandLine line =
        qff::CommandLine::Parse(std::vector<std::string>(argv + 1, argv + argc));
    if (line.outcome == qff::CommandLine::Outcome::Help) {
        std::fputs(qff::CommandLine::Usage(), stdout);
        return 0;
    }
    if (line.outcome == qff::CommandLine::Outcome::Version) {
        std::fputs(qff::CommandLine::VersionText().c_str(), stdout);
        return 0;
    }
    if (line.outcome == qff::CommandLine::Outcome::UsageError) {
        return Fail(line.error);
    }
    std::error_code ec;
    if (!fs::is_directory(line.outDir, ec)) {
        return FailOn(line.outDir, "Please select a valid folder path.");
    }
    // Checked before any work, so a run of hours never ends on a place it cannot write;
    // written only at the end, so it never replaces a file the run still has to read;
    // never where the run writes a package or pictures, so it never replaces them.
    if (!line.summaryJson.empty()) {
        if (const std::string refusal =
                qff::RefuseSummaryPath(line.summaryJson, line.files, line.outDir, line.media);
            !refusal.empty()) {
            return FailOn(line.summaryJson, refusal);
        }
    }

    // Rows hold full paths, as the window's list does; ".." is not folded as text, as
    // it leads up from where a symbolic link before it points.
    std::vector<std::string> files;
    for (const std::string& file : line.files) {
        files.push_back(fs::absolute(file, ec).string());
    }
    std::uintmax_t inputBytes = 0;
    for (const std::string& file : files) {
        const std::uintmax_t size = fs::file_size(file, ec);
        inputBytes += ec ? 0 : size;
    }
    const qff::PrivateWorkspace workspace(inputBytes);
    if (!workspace.ok()) {
        std::perror("quillmark-fix: cannot create a workspace");
        return 1;
    }
    // The engine's temporary files go into the private folder too, and go with it.
    ::setenv("TMPDIR", workspace.folder().c_str(), 1);

    qff::ConsoleView view(std::move(files), fs::absolute(line.outDir, ec).string(), line.media,
                          stdout, stderr);
    std::signal(SIGINT, OnInterrupt);
    const int workers = line.workers > 0 ? line.workers : qff::ProcessorCount();
    const qff::PassOutcome passes =
        qff::RunBatchPasses(view, gJobRunning, workspace.root(), workers, gInterrupted);

    const qff::BatchSummary summary = view.Summary(gInterrupted != 0);
    std::fprintf(stderr, "quillmark-fix: %s\n", summary.Line().c_str());
    bool jsonWritten = true;
    if (!line.summaryJson.empty()) {
        jsonWritten = qff::WriteSummaryFile(line.summaryJson, summary.Json());
        if (!jsonWritten) {
            std::fprintf(stderr, "quillmark-fix: %s: %s\n", line.summaryJson.c_str(),
                         std::strerror(errno));
        }
    }
    return passes.allRepaired && passes.allSaved && summary.AllSaved() && jsonWritten ? 0 : 1;
}
