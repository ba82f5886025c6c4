#include "cli/PrivateWorkspace.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "support/TestFiles.h"

namespace qff::test {
namespace {

namespace fs = std::filesystem;

bool IsMemoryFolder(const fs::path& folder) {
    struct statfs info {};
    return ::statfs(folder.c_str(), &info) == 0 && info.f_type == 0x01021994;  // tmpfs
}

// Where a batch run keeps its workspace, for each kind of runtime folder: the user's
// own folder on a memory file system, one that others may enter, one on a disk, and a
// batch too large for memory.
TEST(PrivateWorkspaceBase, RuntimeFolderOnlyWhenPrivateInMemoryAndLargeEnough) {
    if (!IsMemoryFolder("/dev/shm")) {
        GTEST_SKIP() << "/dev/shm is no memory file system here";
    }
    std::string made = "/dev/shm/qff-runtime-XXXXXX";
    ASSERT_NE(::mkdtemp(made.data()), nullptr);
    const fs::path memory = made;
    const TempDir disk;
    ::chmod(disk.path().c_str(), 0700);
    const bool diskIsMemory = IsMemoryFolder(disk.path());
    const ScopedEnv noTmpdir("TMPDIR", nullptr);
    constexpr std::uintmax_t kSmall = 1 << 20;
    constexpr std::uintmax_t kHuge = std::uintmax_t{1} << 60;

    struct Case {
        const char* name;
        fs::path runtime;
        mode_t mode;
        std::uintmax_t bytes;
        fs::path expected;
    };
    const Case cases[] = {
        {"private, in memory", memory, 0700, kSmall, memory},
        {"others may enter", memory, 0755, kSmall, "/dev/shm"},
        {"too small", memory, 0700, kHuge, "/tmp"},
        {"relative", "run", 0700, kSmall, "/dev/shm"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ::chmod(memory.c_str(), c.mode);
        const ScopedEnv runtime("XDG_RUNTIME_DIR", c.runtime.c_str());
        EXPECT_EQ(PrivateWorkspace::BaseFolder(c.bytes), c.expected);
    }
    if (!diskIsMemory) {
        const ScopedEnv runtime("XDG_RUNTIME_DIR", disk.path().c_str());
        EXPECT_EQ(PrivateWorkspace::BaseFolder(kSmall), "/dev/shm") << "a runtime folder on disk";
    }
    // $TMPDIR, when set, is the user's choice and wins.
    {
        const ScopedEnv runtime("XDG_RUNTIME_DIR", memory.c_str());
        const ScopedEnv tmpdir("TMPDIR", disk.path().c_str());
        EXPECT_EQ(PrivateWorkspace::BaseFolder(kSmall), disk.path());
    }
    fs::remove(memory);
}

}  // namespace
}  // namespace qff::test
