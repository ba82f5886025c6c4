#pragma once

#include <utility>

#include "jobs/JobParams.h"
#include "jobs/PassRequest.h"

namespace qff {

// The repair pass: scans every listed package for local headers, extracts what it
// found into the package's working folder of the workspace, makes sure a usable
// content.xml is there, and marks the row repaired or not. Every log line, mark, icon,
// progress position, hint and control change goes through params.view.
//
//   RepairJob job(params, request);       // request: the list, taken on the starting thread
//   job.Start();                          // user-interface thread, before the worker
//   std::thread([&] { job.Run(); });      // worker thread
//
// Rows: a row whose package could be opened is marked 1 with the green tick and gets
// its working folder (root / file name + position); a row whose package could not be
// opened keeps its icon, mark 0 and no folder; a row the pass did not reach because of
// a stop gets the red cross, mark 0 and no folder. A stop never interrupts a package
// whose scan has begun: its scan, extraction and searches run to their end. The pass never ends
// early because of a file; it ends early only when no private workspace folder can be had, since
// nothing salvaged may be written where another user could read or redirect it.
class RepairJob {
  public:
    RepairJob(const JobParams& params, PassRequest request)
        : params_(params), request_(std::move(request)) {}

    // The start steps of the Repair files command, on the user-interface thread:
    // wipes the workspace (blanking the preview first), sets listRepaired, shows the
    // Repairing hint and preview, switches the buttons to the repairing state, sets
    // jobRunning to 1, empties the log and puts both bars to 0. It does not start the
    // worker: the caller does that right after.
    void Start();

    // The pass itself, on the worker thread, over the rows of its request; rows listed
    // meanwhile are left alone. Ends with jobRunning 0, the controls
    // restored and the progress rows hidden. Returns 1.
    int Run();

  private:
    // False, with root and error set, when the workspace root failed its check. A
    // per-file folder that cannot be made fails that file alone (true).
    bool RepairFile(int row, const std::string& path, std::filesystem::path& root, int& error);
    // Ends the pass for the rows from..count-1 when no private workspace can be had:
    // one notice naming the workspace root with the system's wording of error, then
    // each row's failure line.
    void NoPrivateFolder(const std::filesystem::path& root, int from, int count, int error);
    // The failure lines of one file that could not be extracted, and its row reset.
    void ExtractionFailed(int row, const std::string& path);
    void StopRemaining(int from, int count);
    void Finish(int count);
    const std::string& Path(int row) const {
        return request_.rows[static_cast<std::size_t>(row)].path;
    }

    JobParams params_;
    PassRequest request_;
};

}  // namespace qff
