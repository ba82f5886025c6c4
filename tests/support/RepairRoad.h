#pragma once

#include <atomic>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/EngineHost.h"
#include "engine/EntryTable.h"
#include "engine/ExtractEntries.h"

namespace qff::test {

// The per-file folder a repair pass gives `package` in the workspace.
std::filesystem::path WorkspaceFolderOf(const std::filesystem::path& package);

// One package's road as a repair pass takes it: the scan into `table`, then the
// extraction with its content and manifest checks into `folder` (made when missing),
// its searches for damaged members within `budgets`. Nothing when the scan cannot open
// the package.
std::optional<ExtractSummary> ScanAndExtractInto(const std::filesystem::path& package,
                                                 const std::filesystem::path& folder,
                                                 EntryTable& table, EngineHost& host,
                                                 const MendBudgets& budgets = {});

// The same into the per-file folder of a private workspace, which must lie directly
// below `temp` (the process's temporary folder). Empty when every step ran, else which
// one failed.
std::string ScanAndExtract(const std::filesystem::path& package, const std::filesystem::path& temp,
                           EntryTable& table, EngineHost& host, ExtractSummary* summary = nullptr,
                           const MendBudgets& budgets = {});

// Paths below `temp` that lie outside every one of `allowed` (each a folder or a file),
// relative to temp and "/" separated: anything here was written where it must not be.
std::vector<std::string> StraysBelow(const std::filesystem::path& temp,
                                     const std::vector<std::filesystem::path>& allowed);

}  // namespace qff::test
