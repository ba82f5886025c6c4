#pragma once

#include <filesystem>
#include <string>

#include "engine/EngineHost.h"

namespace qff {

// Turns an entry name into its output path below folder and creates the folders it
// calls for, outermost first. "\" and "/" both separate folders; ":" is removed;
// empty, "." and ".." components are dropped, so the path never leaves folder.
// A folder that cannot be created for any reason other than already existing shows
// the system's error text as a notice through host, and no deeper one is tried (each
// would fail the same way): at most one notice per name.
// A folder entry (IsFolderEntryName) makes all its parts folders and leaves output
// empty, whatever the row's method and sizes. Otherwise output is set to the path
// (empty when nothing of the name is left). Returns true when the name held a
// separator. Worker thread.
bool MakeEntryFolders(const std::filesystem::path& folder, const std::string& name,
                      std::filesystem::path& output, EngineHost& host);

// Whether an entry name stands for a folder: it ends in a separator, or its last part
// is "." or ".." (":" removed first). Any thread.
bool IsFolderEntryName(const std::string& name);

}  // namespace qff
