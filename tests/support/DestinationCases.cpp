/*
 * Lists the destination folder names the saved-notice test runs through, and creates each one as a
 * real folder below a base together with the text a user types for it.
 */
#include "DestinationCases.h"

namespace qff::test {

namespace fs = std::filesystem;

void PrintTo(const FolderCase& c, std::ostream* os) {
    *os << c.name;
}

std::vector<FolderCase> FolderCases() {
    return {
        {"GreaterThan", "a>b", false},
        {"Apostrophe", "John's files", false},
        {"ApostropheAndGreaterThan", "it's a>b folder", false},
        {"DoubleQuote", "x\"y", false},
        {"EntityText", "a&lt;b", false},
        {"AmpersandAndLessThan", "a&b<c", false},
        {"Percent", "100%", false},
        {"Blank", "a b", false},
        {"LineFeed", "a\nb", false},
        {"Tab", "a\tb", false},
        {"NonAscii", "Z\xC3\xBCrich", false},
        {"Relative", "rel out", true},
    };
}

TypedDestination::TypedDestination(const fs::path& base, const FolderCase& c)
    : folder_(base / c.folder), typed_(c.relative ? c.folder : folder_.string()) {
    made_ = fs::create_directory(folder_);
    if (c.relative) {
        fs::current_path(base);
    }
}

TypedDestination::~TypedDestination() {
    fs::current_path(savedWorkingFolder_);
}

}  // namespace qff::test
