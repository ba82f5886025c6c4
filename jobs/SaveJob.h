#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "jobs/JobParams.h"
#include "jobs/PassRequest.h"
#include "jobs/SavedNames.h"

namespace qff {

// The save pass: for every row marked repaired, packs the row's working folder into
// destination / ("MENDED_" + file name) and, when "Extract Media.." is ticked, copies
// its pictures into destination / (file name + "_MediaContent"). Rows not marked are
// reported red and skipped. Runs on its worker thread; reports through params.view.
//
// It works from its request: the rows with their marks and working folders, the
// destination (the destination edit's text) and the media flag. When the destination is
// not an existing folder the pass shows "Please select a valid folder path.", changes
// nothing else, and returns 0 with jobRunning 0 (so a caller that claimed the flag before starting
// the worker gets it back). Otherwise it sets jobRunning, runs, shows the final notice with a link
// to the destination (owned by the view), waits for it to be closed, and returns 1 with jobRunning
// 0. The link's target is the percent-encoded file:// address of the absolute folder; its text is
// the destination as typed.
//
// A package that could not be written completely is reported with a red
// path + " saving of file failed...." line instead of the green " saving of file
// done....", and no partial package is left under its name. A stop is noticed only
// when the pass reaches the next repaired row; from there every row gets the stop
// lines and loses its mark.
//
// A file name too long for the destination once "MENDED_" is put before it is
// shortened (SavedNamesOf) and the log says under which name the package went. A media
// folder that cannot be made, or pictures that could not all be copied into it, give a
// red line instead of " Media extration is done....".
class SaveJob {
  public:
    SaveJob(const JobParams& params, PassRequest request)
        : params_(params), request_(std::move(request)) {}

    int Run();

    // Packages written completely by the last Run.
    int saved() const { return saved_; }

  private:
    // What the pass did, for the lines below the closing notice's words.
    struct Tally {
        int partial = 0;  // saved with a formula rebuilt from its part before the damage
        int empty = 0;    // saved with the built-in empty formula
        std::vector<std::string> failed;        // rows whose package was not written
        std::vector<std::string> withoutMedia;  // rows whose pictures were not all copied
        std::vector<std::string> renamed;       // packages saved under another name
    };

    void SaveFile(int index, const PassRow& row, const std::string& dest);
    // Copies the pictures of folder into dest + media; false (after a red line) when
    // they could not all be copied.
    bool SaveMedia(const std::string& path, const std::filesystem::path& folder,
                   const std::string& dest, const std::string& media);
    // The saved names of a row: numbered when the window's pass saved the name already.
    SavedNames NamesFor(const std::string& path);
    void StopRemaining(int from, int count);
    std::string TallyLines() const;

    JobParams params_;
    PassRequest request_;
    int saved_ = 0;
    Tally tally_;
    // Package names saved in this pass, with the row that took each first.
    std::map<std::string, std::string> taken_;
};

}  // namespace qff
