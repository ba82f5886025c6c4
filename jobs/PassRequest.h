#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "engine/ExtractEntries.h"

namespace qff {

// One listed file as a pass receives it.
struct PassRow {
    // The package's full path (UTF-8), as the list shows it.
    std::string path;
    // The working folder the last repair pass made for the file, or empty.
    std::filesystem::path folder;
    // 1 = repaired by the last repair pass.
    int mark = 0;
    // Where the last repair found the file's formula; the window's save pass counts it.
    FormulaSource formula = FormulaSource::kOwn;
};

// What a pass works from, taken once on the thread that starts it: the listed files in
// their order and the save settings. A pass never reads the list again; what it reports
// about a file names the file's position in rows. Rows listed or removed while the pass
// runs are the caller's affair.
struct PassRequest {
    std::vector<PassRow> rows;
    // Where the save pass writes: the destination edit's text, "" while it shows its
    // grey prompt.
    std::string destination;
    // Whether the save pass copies each package's pictures out ("Extract Media..").
    bool media = true;
};

}  // namespace qff
