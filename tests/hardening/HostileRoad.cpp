/*
 * Carries one package through scan, extraction and writing inside a private temporary folder. The
 * constructor makes in/ and out/, points TMPDIR at the folder for the object's lifetime, and
 * records the package, workspace root, per-file folder and output paths. Repair writes the bytes
 * and runs ScanAndExtract into table and host. Save packs the folder. Strays, SavedMembers and
 * FolderFiles then inspect what was left behind.
 */
#include "HostileRoad.h"

#include <gtest/gtest.h>

#include "engine/RepairWorkspace.h"
#include "engine/WritePackage.h"
#include "support/RepairRoad.h"

namespace qff::test {

namespace fs = std::filesystem;

// dir_ is declared before tmpdir_, so the folder exists when TMPDIR is set. GetWorkspaceRoot is
// called only after that.
HostileRoad::HostileRoad() : tmpdir_("TMPDIR", dir_.path().c_str()) {
    fs::create_directory(dir_ / "in");
    fs::create_directory(dir_ / "out");
    package_ = dir_ / "in" / "hostile.odf";
    root_ = GetWorkspaceRoot();
    folder_ = WorkspaceFolderOf(package_);
    output_ = dir_ / "out" / "MENDED_hostile.odf";
}

void HostileRoad::Repair(const Bytes& package) {
    WriteFile(package_, ToString(package));
    // A non-empty result is the failure text. The ASSERT leaves only Repair, and the caller goes
    // on.
    const std::string failed = ScanAndExtract(package_, dir_.path(), table, host);
    ASSERT_TRUE(failed.empty()) << failed;
}

bool HostileRoad::Save() {
    return WritePackage(folder_, output_);
}

std::vector<std::string> HostileRoad::Strays() const {
    // Anything outside the input folder, the workspace root and the output folder counts as a
    // stray.
    return StraysBelow(dir_.path(), {dir_ / "in", root_, dir_ / "out"});
}

std::map<std::string, std::string> HostileRoad::SavedMembers() const {
    std::vector<ReadBackMember> members;
    std::string error;
    EXPECT_TRUE(ReadBackPackage(output_, members, error)) << error;
    std::map<std::string, std::string> named;
    for (const auto& m : members) {
        // emplace returns false when a name is already present, so a repeated member fails the
        // test, and its first copy is the one kept.
        EXPECT_TRUE(named.emplace(m.name, std::string(m.data.begin(), m.data.end())).second)
            << m.name << " is listed twice";
    }
    return named;
}

std::map<std::string, std::string> HostileRoad::FolderFiles() const {
    std::map<std::string, std::string> files;
    for (const std::string& name : FilesBelow(folder_)) {
        files[name] = ReadFile(folder_ / name);
    }
    return files;
}

}  // namespace qff::test
