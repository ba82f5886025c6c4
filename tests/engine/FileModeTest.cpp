// The modes of the files the user gets: rebuilt packages and copied pictures follow
// the user's umask like every other new file, and a file they replace keeps its mode.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>

#include "engine/ExtractMedia.h"
#include "engine/WritePackage.h"
#include "support/RecordingHost.h"
#include "support/TestFiles.h"

namespace qff::test {
namespace {

namespace fs = std::filesystem;

struct ModeCase {
    const char* label;
    mode_t umask;
    int existing;  // mode of a file already at the target, -1 for none
    mode_t expected;
};

class OutputMode : public ::testing::TestWithParam<ModeCase> {
  protected:
    void SetUp() override {
        fs::create_directories(dir / "work" / "Pictures");
        WriteFile(dir / "work" / "content.xml", std::string(300, 'c'));
        WriteFile(dir / "work" / "Pictures" / "a.png", "picture");
        fs::create_directories(dir / "out" / "media");
    }

    // Runs write with the case's umask in force and the case's file at target first.
    mode_t ModeAfter(const fs::path& target, const std::function<void()>& write) {
        const ModeCase& c = GetParam();
        if (c.existing >= 0) {
            WriteFile(target, "what was there before");
            ::chmod(target.c_str(), static_cast<mode_t>(c.existing));
        }
        const mode_t old = ::umask(c.umask);
        write();
        ::umask(old);
        struct stat info {};
        EXPECT_EQ(::stat(target.c_str(), &info), 0) << target;
        EXPECT_NE(ReadFile(target), "what was there before");
        return info.st_mode & 07777;
    }

    TempDir dir;
};

TEST_P(OutputMode, RebuiltPackage) {
    const fs::path target = dir / "out" / "MENDED_a.odf";
    EXPECT_EQ(ModeAfter(target, [&] { ASSERT_TRUE(WritePackage(dir / "work", target)); }),
              GetParam().expected);
}

TEST_P(OutputMode, CopiedPicture) {
    const fs::path target = dir / "out" / "media" / "a.png";
    EXPECT_EQ(ModeAfter(target, [&] { ExtractMedia(dir / "work", dir / "out" / "media"); }),
              GetParam().expected);
}

const ModeCase kModes[] = {
    {"NewFileUmask022", 022, -1, 0644},
    {"NewFileUmask077", 077, -1, 0600},
    {"NewFileUmask002", 002, -1, 0664},
    {"ReplacesPrivateFileUmask022", 022, 0600, 0600},
    {"ReplacesGroupFileUmask077", 077, 0640, 0640},
    {"ReplacesReadOnlyFile", 022, 0444, 0444},
};

INSTANTIATE_TEST_SUITE_P(Umask, OutputMode, ::testing::ValuesIn(kModes),
                         [](const auto& test) { return std::string(test.param.label); });

}  // namespace
}  // namespace qff::test
