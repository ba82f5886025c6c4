/*
 * Checks which file names count as pictures and how ExtractMedia copies pictures out of an
 * unpacked package. Each matching file anywhere under the source lands flat in the target,
 * replacing a file of the same name. A linked folder is not followed. A missing source or target
 * still counts as success but copies nothing.
 */
#include <gtest/gtest.h>

#include "engine/ExtractMedia.h"
#include "support/RecordingHost.h"
#include "support/TestFiles.h"

namespace qff::test {
namespace {

// Only the text after the last dot is judged, in any case. ".png" passes although it is all
// extension; "png" with no dot and "a." with nothing after the dot fail; "x.jpeg.bak" is judged by
// "bak".
TEST(IsMediaFileName, SixExtensionsWithoutRegardToCase) {
    const std::pair<std::string, bool> cases[] = {
        {"1000.PNG", true}, {"a.JpEg", true}, {"x.jpg", true},  {"y.bmp", true},
        {"z.gif", true},    {"w.emf", true},  {"png", false},   {"x.jpeg.bak", false},
        {"a.jpe", false},   {"a.tif", false}, {"a.wmf", false}, {"a.", false},
        {".png", true},     {"a.svg", false},
    };
    for (const auto& [name, media] : cases) {
        EXPECT_EQ(IsMediaFileName(name), media) << name;
    }
}

TEST(ExtractMedia, CopiesPicturesFlatAndTheLaterOneWins) {
    TempDir dir;
    const auto src = dir / "a.odf0";
    const auto target = dir / "a.odf_MediaContent";
    std::filesystem::create_directories(src / "Pictures");
    std::filesystem::create_directories(src / "Thumbnails");
    std::filesystem::create_directories(src / "Zeta");
    std::filesystem::create_directories(target);
    WriteFile(src / "content.xml", "not a picture");
    WriteFile(src / "Pictures" / "1000.PNG", "picture 1000");
    WriteFile(src / "Pictures" / "same.png", "from Pictures");
    // The test expects this copy, under Zeta, to be met after the one under Pictures, so it
    // overwrites it.
    WriteFile(src / "Zeta" / "same.png", "from Zeta, met later");
    WriteFile(src / "Thumbnails" / "thumbnail.png", "thumb");
    WriteFile(src / "Pictures" / "x.jpeg.bak", "no");
    // A file already in the target under a picture's name is replaced, not kept.
    WriteFile(target / "thumbnail.png", "older file of that name");
    const auto outside = dir / "outside";
    std::filesystem::create_directories(outside);
    WriteFile(outside / "linked.png", "behind a link");
    // linked.png sits behind a folder link, and the expected list leaves it out, so links are not
    // followed.
    std::filesystem::create_directory_symlink(outside, src / "Linked");

    EXPECT_TRUE(ExtractMedia(src, target));
    // content.xml and x.jpeg.bak stay behind; pictures from subfolders appear without their folder
    // names.
    EXPECT_EQ(FilesBelow(target),
              (std::vector<std::string>{"1000.PNG", "same.png", "thumbnail.png"}));
    EXPECT_EQ(ReadFile(target / "same.png"), "from Zeta, met later");
    EXPECT_EQ(ReadFile(target / "thumbnail.png"), "thumb");
}

TEST(ExtractMedia, MissingSourceOrTargetCopiesNothing) {
    TempDir dir;
    std::filesystem::create_directories(dir / "target");
    // A missing source still returns true and leaves the target empty.
    EXPECT_TRUE(ExtractMedia(dir / "missing", dir / "target"));
    EXPECT_TRUE(std::filesystem::is_empty(dir / "target"));
    std::filesystem::create_directories(dir / "src");
    WriteFile(dir / "src" / "a.png", "a");
    EXPECT_TRUE(ExtractMedia(dir / "src", dir / "no-target"));
    // A missing target is not created: the source's own file is the only file left.
    EXPECT_EQ(FilesBelow(dir.path()), std::vector<std::string>{"src/a.png"});
}

}  // namespace
}  // namespace qff::test
