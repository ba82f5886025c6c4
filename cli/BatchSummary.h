#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "engine/ExtractEntries.h"

namespace qff {

// What a quillmark-fix run did with each of its files, and the two ways it tells its
// user: one line for a person, and JSON for a script.
class BatchSummary {
  public:
    struct File {
        std::string input;   // the package's full path, as listed
        std::string output;  // the rebuilt package; empty when none was saved
        // Set when the repair pass extracted the package (it could be read).
        std::optional<ExtractSummary> extract;
        bool saved = false;
        // The user stopped the run before this file was repaired or saved.
        bool stopped = false;
    };

    void Add(File file) { files_.push_back(std::move(file)); }
    const std::vector<File>& files() const { return files_; }
    // Whether every file has its rebuilt package (none failed, was stopped or had its
    // package replaced by a later file of the same name).
    bool AllSaved() const { return Count().saved == static_cast<int>(files_.size()); }

    // "4 files: 2 repaired and saved, 2 failed; formula: 1 own, 0 partly recovered,
    // 1 built-in default", with ", N stopped" after the failures when a stop left
    // files undone. The formula counts are over the files that were repaired.
    std::string Line() const;

    // The whole run as one JSON object: program, version, files (input, output,
    // repaired, saved, stopped, formula "own" / "partial" / "default", proof "crc" /
    // "stream" for an own formula (null otherwise), salvaged, left_out; null where a
    // file got no such result) and totals. Ends with a line break.
    std::string Json() const;

    // text as a JSON string with its quotes. Control characters are escaped; bytes
    // that are not UTF-8 (a file name can hold any) become U+FFFD.
    static std::string JsonString(const std::string& text);

  private:
    struct Totals {
        int saved = 0;
        int failed = 0;
        int stopped = 0;
        int own = 0;
        int partial = 0;
        int builtIn = 0;
    };
    Totals Count() const;

    std::vector<File> files_;
};

}  // namespace qff
