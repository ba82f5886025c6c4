#pragma once

#include <string>
#include <vector>

namespace qff {

// The arguments of quillmark-fix, parsed:
//   quillmark-fix [--no-media] [--summary-json FILE] [-j N] --out DIR FILE.odf...
struct CommandLine {
    enum class Outcome { Run, Help, Version, UsageError };

    Outcome outcome = Outcome::UsageError;
    // Why the arguments were refused (UsageError only): one sentence.
    std::string error;
    bool media = true;
    std::string outDir;
    // Where to write the per-file results as JSON; empty for none.
    std::string summaryJson;
    // How many workers repair and save files at once; 0 when not given (one per
    // processor).
    int workers = 0;
    // In the order given; "--" ends the options, so a file may start with "-".
    std::vector<std::string> files;

    static CommandLine Parse(const std::vector<std::string>& args);
    static const char* Usage();
    // version::VersionText of "quillmark-fix": the GNU form, starting with
    // "quillmark-fix (Quillmark Formula Fixer) 1.0.0".
    static std::string VersionText();

    // The largest worker count -j accepts.
    static constexpr int kMaxWorkers = 256;
};

}  // namespace qff
