/*
 * Runs one package through the scan and the extraction outside any job, the same way a repair pass
 * does. ScanAndExtract first checks that the workspace root lies directly below the given temp
 * folder and creates the per-file folder. StraysBelow lists everything under temp that lies
 * outside the allowed paths.
 */
#include "support/RepairRoad.h"

#include <algorithm>

#include "engine/RepairWorkspace.h"
#include "engine/ScanPackage.h"

namespace qff::test {

namespace fs = std::filesystem;

fs::path WorkspaceFolderOf(const fs::path& package) {
    return GetWorkspaceRoot() / PerFileFolderName(package, 0);
}

std::optional<ExtractSummary> ScanAndExtractInto(const fs::path& package, const fs::path& folder,
                                                 EntryTable& table, EngineHost& host,
                                                 const MendBudgets& budgets) {
    // The table is cleared so entries from an earlier package do not mix in.
    table.clear();
    // The scan gets its own flag set to 1, so it never sees a stop.
    std::atomic<int> running{1};
    PackageSource source;
    if (!ScanPackage(package, source, table, running, host)) {
        return std::nullopt;
    }
    std::error_code ec;
    // A failure to create the folder is not reported here.
    fs::create_directories(folder, ec);
    return ExtractEntries(folder, source, table, host, nullptr, budgets);
}

std::string ScanAndExtract(const fs::path& package, const fs::path& temp, EntryTable& table,
                           EngineHost& host, ExtractSummary* summary, const MendBudgets& budgets) {
    const fs::path root = GetWorkspaceRoot();
    // The root is checked before anything is created.
    if (root != temp / "VivUvud" || !CreateWorkspaceFolder(root)) {
        return "no private workspace root";
    }
    const fs::path folder = WorkspaceFolderOf(package);
    if (!CreateWorkspaceFolder(folder)) {
        return "no per-file folder";
    }
    const auto done = ScanAndExtractInto(package, folder, table, host, budgets);
    if (!done) {
        return "the scan could not open its input";
    }
    if (summary != nullptr) {
        *summary = *done;
    }
    return {};
}

std::vector<std::string> StraysBelow(const fs::path& temp, const std::vector<fs::path>& allowed) {
    std::vector<std::string> strays;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(temp, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        const fs::path& p = it->path();
        // A path counts as inside when its path relative to an allowed entry is non-empty and does
        // not start with "..". The allowed entry itself gives ".", so it counts as inside.
        const bool inside = std::any_of(allowed.begin(), allowed.end(), [&](const fs::path& a) {
            const fs::path rel = p.lexically_relative(a);
            return !rel.empty() && *rel.begin() != "..";
        });
        if (!inside) {
            // A stray folder and each file in it are listed separately.
            strays.push_back(p.lexically_relative(temp).generic_string());
        }
    }
    return strays;
}

}  // namespace qff::test
