/*
 * Checks the repair workspace under the temporary folder: the root's fixed name, the per-file
 * folder names, the folder names that tie a folder to one process by its id and start time, and a
 * start that wipes only what ended processes left. Most tests point TMPDIR at a fresh folder, so
 * every root and wipe acts inside it. Others put a link, a file, a loose folder or another user's
 * folder at the root's name and check that a private folder beside it is used and nothing is
 * written or deleted through the name; tests that hand a folder to another user skip unless run as
 * root.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "engine/ProcessOwner.h"
#include "engine/RepairWorkspace.h"
#include "support/LiveProcess.h"
#include "support/RecordingHost.h"
#include "support/TestFiles.h"

namespace qff::test {
namespace {

class WorkspaceTest : public ::testing::Test {
  protected:
    TempDir dir;

  private:
    // Declared after dir, so the folder exists before TMPDIR is pointed at it, and TMPDIR is
    // restored before the folder is removed at teardown.
    ScopedEnv tmpdir_{"TMPDIR", dir.path().c_str()};
};

TEST_F(WorkspaceTest, RootAndPerFileFolderNames) {
    EXPECT_EQ(TempFolder(), dir.path());
    EXPECT_EQ(GetWorkspaceRoot(), dir / "VivUvud");
    EXPECT_FALSE(std::filesystem::exists(dir / "VivUvud")) << "asking creates nothing";
    // A per-file name is the document's file name with its position appended, with no separator.
    EXPECT_EQ(PerFileFolderName("/d/docs/formula.odf", 0), "formula.odf0");
    EXPECT_EQ(PerFileFolderName("/d/report.odf", 12), "report.odf12");
    // A name that would not fit keeps a bounded part, the position always.
    const std::string longest(255, 'a');
    // Of a 255-byte name only the first kPerFileNameBytes are kept before the position; a name
    // already that long is kept whole.
    EXPECT_EQ(PerFileFolderName("/d/" + longest, 12), longest.substr(0, kPerFileNameBytes) + "12");
    EXPECT_EQ(PerFileFolderName("/d/" + longest.substr(0, kPerFileNameBytes), 7),
              longest.substr(0, kPerFileNameBytes) + "7");
    ASSERT_TRUE(CreateWorkspaceFolder(GetWorkspaceRoot()));
    struct stat info {};
    ASSERT_EQ(::stat((dir / "VivUvud").c_str(), &info), 0);
    // The created root can be read, written and entered by its owner only.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

// Salvage as a pass leaves it.
void Salvage(const std::filesystem::path& folder) {
    // The chmod below gives the folder the owner-only mode the workspace code creates, so a wipe
    // treats it as one of its own.
    std::filesystem::create_directories(folder / "formula.odf0" / "Pictures");
    WriteFile(folder / "formula.odf0" / "content.xml", "salvage");
    ::chmod(folder.c_str(), 0700);
}

TEST(ProcessOwner, FolderNamesNameOneProcessAndItsStart) {
    const ProcessOwner self = ProcessOwner::Self();
    EXPECT_EQ(self.pid, ::getpid());
    EXPECT_NE(self.start, 0u) << "the system tells when a process started";
    EXPECT_TRUE(self.Alive());
    ProcessOwner parsed;
    // FolderName and FromFolderName round-trip both the id and the start time.
    ASSERT_TRUE(ProcessOwner::FromFolderName(self.FolderName(), parsed));
    EXPECT_EQ(parsed.pid, self.pid);
    EXPECT_EQ(parsed.start, self.start);
    // Each rejected name lacks a part, holds a zero or a leading zero, carries extra characters,
    // or has a number too long to read.
    for (const char* other : {"formula.odf0", "12", "12-", "-12", "0-5", "012-5", "12-05", "12-5-6",
                              "12-5x", " 12-5", "99999999999-1", "1-999999999999999999999"}) {
        EXPECT_FALSE(ProcessOwner::FromFolderName(other, parsed)) << other;
    }
    // Started at another moment: another process that got the same number.
    EXPECT_FALSE((ProcessOwner{self.pid, self.start + 1}).Alive());
}

// Each window keeps its salvage in a folder of its own; a window's start wipes only what
// windows that ended left behind, in the user's root and in its private fallbacks.
TEST_F(WorkspaceTest, AStartWipesOnlyWhatEndedWindowsLeft) {
    namespace fs = std::filesystem;
    const fs::path designed = dir / "VivUvud";
    LiveProcess open;
    LiveProcess ended;
    const ProcessOwner openOwner = open.Owner();
    const ProcessOwner endedOwner = ended.Owner();
    ASSERT_NE(openOwner.start, 0u);
    ended.End();
    // The open process's id with another start time: a process that reused the id, so its folder
    // counts as ended.
    const ProcessOwner reused{openOwner.pid, openOwner.start + 1};

    Salvage(designed / openOwner.FolderName());
    Salvage(designed / endedOwner.FolderName());
    Salvage(designed / reused.FolderName());
    Salvage(OwnWorkspace(designed));
    // Salvage lying straight in the root, outside any process folder, must be wiped too.
    Salvage(designed);  // what the single workspace of earlier versions left
    ::chmod(designed.c_str(), 0700);

    // Fallbacks beside it: one of an ended window (removed), one an open window uses.
    const fs::path endedFallback = dir / "VivUvud-a1B2c3";
    // A fallback is the root's name, a dash and six characters; this one holds only an ended
    // process's folder, so it goes as a whole.
    Salvage(endedFallback / endedOwner.FolderName());
    const fs::path openFallback = dir / "VivUvud-d4E5f6";
    Salvage(openFallback / openOwner.FolderName());
    ::chmod(endedFallback.c_str(), 0700);  // as mkdtemp makes them
    ::chmod(openFallback.c_str(), 0700);
    // And what only looks like one, which is never touched.
    const fs::path elsewhere = dir / "elsewhere";
    fs::create_directory(elsewhere);
    WriteFile(elsewhere / "precious.txt", "keep");
    fs::create_directory_symlink(elsewhere, dir / "VivUvud-link00");
    const fs::path notPrivate = dir / "VivUvud-open00";  // not made by mkdtemp
    // With mode 0755 this folder is left, even though its process ended.
    Salvage(notPrivate / endedOwner.FolderName());
    ::chmod(notPrivate.c_str(), 0755);
    const fs::path otherName = dir / "VivUvud-toolong";
    Salvage(otherName / endedOwner.FolderName());
    WriteFile(dir / "VivUvud-file00", "a file");
    const fs::path someoneElses = dir / "VivUvud-other0";
    Salvage(someoneElses / endedOwner.FolderName());
    // Giving the folder away needs privileges; when it fails, the folder stays ours and nothing is
    // asserted about it below.
    const bool canGiveAway = ::chown(someoneElses.c_str(), 4242, 4242) == 0;

    WipeAbandonedWorkspaces(designed);
    const auto salvaged = [](const fs::path& folder) {
        return fs::exists(folder / "formula.odf0" / "content.xml");
    };
    // The open process's folder and this process's own folder survive; the ended one, the reused
    // id and the loose salvage in the root do not.
    EXPECT_TRUE(salvaged(designed / openOwner.FolderName())) << "an open window's repair";
    EXPECT_TRUE(salvaged(OwnWorkspace(designed)));
    EXPECT_FALSE(fs::exists(designed / endedOwner.FolderName()));
    EXPECT_FALSE(fs::exists(designed / reused.FolderName()));
    EXPECT_FALSE(fs::exists(designed / "formula.odf0"));
    EXPECT_FALSE(fs::exists(endedFallback));
    EXPECT_TRUE(salvaged(openFallback / openOwner.FolderName()));
    EXPECT_EQ(ReadFile(elsewhere / "precious.txt"), "keep");
    EXPECT_TRUE(fs::is_symlink(dir / "VivUvud-link00"));
    EXPECT_TRUE(salvaged(notPrivate / endedOwner.FolderName()));
    EXPECT_TRUE(salvaged(otherName / endedOwner.FolderName()));
    EXPECT_EQ(ReadFile(dir / "VivUvud-file00"), "a file");
    if (canGiveAway) {
        EXPECT_TRUE(salvaged(someoneElses / endedOwner.FolderName()));
    }
}

// The window's own folder is made inside the user's root, or inside its private
// fallback when the root's name is taken; both private.
TEST_F(WorkspaceTest, OwnWorkspaceIsMadeInsideTheUsersPrivateRoot) {
    namespace fs = std::filesystem;
    const fs::path designed = dir / "VivUvud";
    // CurrentWorkspaceRoot leaves the own folder as it is while the designed root is usable.
    const fs::path own = OwnWorkspace(designed);
    EXPECT_EQ(own, designed / ProcessOwner::Self().FolderName());
    EXPECT_EQ(CurrentWorkspaceRoot(own), own);
    fs::path root;
    int error = 0;
    // Preparing creates both the root and the own folder, each with an owner-only mode.
    ASSERT_TRUE(PrepareWorkspaceRoot(own, root, error)) << error;
    EXPECT_EQ(root, own);
    EXPECT_TRUE(IsPrivateFolder(designed));
    EXPECT_TRUE(IsPrivateFolder(own));
    // Another window's start found the root empty and removed it meanwhile.
    WipeFolder(designed);
    // After the root is wiped, preparing makes it anew rather than failing.
    ASSERT_TRUE(PrepareWorkspaceRoot(own, root, error)) << error;
    EXPECT_TRUE(IsPrivateFolder(own));

    const fs::path taken = dir / "taken" / "VivUvud";
    fs::create_directories(taken.parent_path());
    WriteFile(taken, "the designed name is taken");
    // With a file at the root's name, the own folder keeps its process name but moves under a
    // private fallback, CurrentWorkspaceRoot reports it, and the file is left unchanged.
    ASSERT_TRUE(PrepareWorkspaceRoot(OwnWorkspace(taken), root, error)) << error;
    EXPECT_EQ(root.filename(), own.filename());
    EXPECT_NE(root.parent_path(), taken);
    EXPECT_TRUE(IsPrivateFolder(root.parent_path()));
    EXPECT_TRUE(IsPrivateFolder(root));
    EXPECT_EQ(CurrentWorkspaceRoot(OwnWorkspace(taken)), root);
    EXPECT_EQ(ReadFile(taken), "the designed name is taken");
}

TEST_F(WorkspaceTest, RootThatIsNotOursIsNeverUsed) {
    const auto elsewhere = dir / "elsewhere";
    std::filesystem::create_directories(elsewhere);
    WriteFile(elsewhere / "precious.txt", "keep");
    std::filesystem::create_directory_symlink(elsewhere, dir / "VivUvud");
    // A link at the root's name is refused; the process gets a private folder elsewhere and keeps
    // getting that same folder on later calls.
    const auto root = GetWorkspaceRoot();
    EXPECT_NE(root, dir / "VivUvud");
    EXPECT_TRUE(IsPrivateFolder(root)) << root;
    EXPECT_EQ(GetWorkspaceRoot(), root) << "the process keeps its fallback";
    // Creating the root through the link fails, and wiping it removes neither the link nor the
    // files behind it.
    EXPECT_FALSE(CreateWorkspaceFolder(dir / "VivUvud"));
    WipeFolder(dir / "VivUvud");
    EXPECT_EQ(ReadFile(elsewhere / "precious.txt"), "keep");
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "VivUvud"));
}

TEST_F(WorkspaceTest, WipeDeletesEverythingButNeverFollowsLinks) {
    const auto root = dir / "VivUvud";
    ASSERT_TRUE(CreateWorkspaceFolder(root));
    std::filesystem::create_directories(root / "a.odf0" / "Pictures" / "deep");
    WriteFile(root / "a.odf0" / "content.xml", "c");
    WriteFile(root / "a.odf0" / "Pictures" / "a.png", "a");
    WriteFile(root / "a.odf0" / "Pictures" / "b.png", "b");
    WriteFile(root / "a.odf0" / "Pictures" / "deep" / ".hidden", "h");
    const auto outside = dir / "outside";
    std::filesystem::create_directories(outside);
    WriteFile(outside / "keep.txt", "keep");
    std::filesystem::create_directory_symlink(outside, root / "a.odf0" / "link");
    std::filesystem::create_symlink(outside / "keep.txt", root / "file-link");

    // Links inside are removed as links, not followed: both links go, the outside file stays, and
    // the emptied root remains.
    DeleteFolderContents(root);
    EXPECT_TRUE(std::filesystem::is_directory(root));
    EXPECT_TRUE(std::filesystem::is_empty(root));
    EXPECT_EQ(ReadFile(outside / "keep.txt"), "keep");

    std::filesystem::create_directories(root / "b.odf1");
    // Unlike DeleteFolderContents, WipeFolder removes the root itself too.
    WipeFolder(root);
    EXPECT_FALSE(std::filesystem::exists(root));
    WipeFolder(root);  // a root that is gone: nothing happens
}

TEST_F(WorkspaceTest, FolderOfAnotherUserIsLeftAlone) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs to hand a folder to another user";
    }
    const auto root = dir / "VivUvud";
    ASSERT_TRUE(CreateWorkspaceFolder(root));
    std::filesystem::create_directories(root / "theirs");
    WriteFile(root / "theirs" / "file", "x");
    WriteFile(root / "mine", "y");
    ASSERT_EQ(::chown((root / "theirs").c_str(), 65534, 65534), 0);
    // The wipe removes this user's entries and leaves the other user's folder and its contents.
    WipeFolder(root);
    EXPECT_EQ(ReadFile(root / "theirs" / "file"), "x");
    EXPECT_FALSE(std::filesystem::exists(root / "mine"));

    // Once the root itself belongs to another user, GetWorkspaceRoot picks another folder and
    // DeleteFolderContents leaves the root's contents alone.
    ASSERT_EQ(::chown(root.c_str(), 65534, 65534), 0);
    EXPECT_NE(GetWorkspaceRoot(), root);
    WriteFile(root / "other", "z");
    DeleteFolderContents(root);
    EXPECT_TRUE(std::filesystem::exists(root / "other"));
}

// What may hold the designed root's name when a pass starts.
enum class Squatter { kNothing, kLinkToFolder, kDanglingLink, kFile, kLooseFolder, kOtherUser };

struct SquatCase {
    const char* label;
    Squatter what;
    bool fallback;  // whether the pass must move to a private folder of its own
};

// Runs each squatter case inside the fixture, so TMPDIR points at the test's own folder.
class RootSquatted : public WorkspaceTest, public ::testing::WithParamInterface<SquatCase> {};

TEST_P(RootSquatted, PassGetsAPrivateRootAndNeverWritesThroughTheName) {
    const SquatCase& c = GetParam();
    const auto designed = dir / "VivUvud";
    const auto elsewhere = dir / "elsewhere";
    std::filesystem::create_directories(elsewhere);
    switch (c.what) {
        case Squatter::kNothing:
            break;
        case Squatter::kLinkToFolder:
            std::filesystem::create_directory_symlink(elsewhere, designed);
            break;
        case Squatter::kDanglingLink:
            std::filesystem::create_symlink(elsewhere / "made-for-you", designed);
            break;
        case Squatter::kFile:
            WriteFile(designed, "a file");
            break;
        // A folder of one's own that is open to all is kept as the root; the check below expects
        // it to be private once prepared.
        case Squatter::kLooseFolder:
            std::filesystem::create_directory(designed);
            ::chmod(designed.c_str(), 0777);
            break;
        case Squatter::kOtherUser:
            if (::geteuid() != 0) {
                GTEST_SKIP() << "needs to hand a folder to another user";
            }
            std::filesystem::create_directory(designed);
            ::chmod(designed.c_str(), 0700);
            ASSERT_EQ(::chown(designed.c_str(), 65534, 65534), 0);
            break;
    }
    std::filesystem::path root;
    // Starts nonzero, so the check below shows that a successful preparation sets the error to 0.
    int error = -1;
    ASSERT_TRUE(PrepareWorkspaceRoot(designed, root, error));
    EXPECT_EQ(error, 0);
    EXPECT_EQ(root != designed, c.fallback) << root;
    EXPECT_TRUE(IsPrivateFolder(root)) << root;
    // With or without a fallback, the root sits directly in the temporary folder.
    EXPECT_EQ(root.parent_path(), dir.path()) << "the fallback sits beside the designed name";
    EXPECT_EQ(CurrentWorkspaceRoot(designed), root) << "the view wipes what the pass filled";
    // Per-file folders are made private too, and nothing appears in the link's target.
    ASSERT_TRUE(CreatePerFileFolder(root, "a.odf0", error));
    EXPECT_TRUE(IsPrivateFolder(root / "a.odf0"));
    EXPECT_TRUE(std::filesystem::is_empty(elsewhere)) << "nothing made through the link";

    // The next pass, after a wipe, finds the same root again.
    WipeFolder(root);
    std::filesystem::path again;
    // After a wipe, preparing finds the same root again instead of making another.
    ASSERT_TRUE(PrepareWorkspaceRoot(designed, again, error));
    EXPECT_EQ(again, root);
}

// A link, a dangling link, a file or another user's folder forces the fallback; a folder of one's
// own, even one open to all, is used.
const SquatCase kSquats[] = {
    {"Nothing", Squatter::kNothing, false},
    {"LinkToFolder", Squatter::kLinkToFolder, true},
    {"DanglingLink", Squatter::kDanglingLink, true},
    {"File", Squatter::kFile, true},
    {"OwnFolderOthersCanEnter", Squatter::kLooseFolder, false},
    {"FolderOfAnotherUser", Squatter::kOtherUser, true},
};

INSTANTIATE_TEST_SUITE_P(Name, RootSquatted, ::testing::ValuesIn(kSquats),
                         [](const auto& test) { return std::string(test.param.label); });

TEST_F(WorkspaceTest, RootSwappedForALinkAfterTheCheckGetsNoPerFileFolder) {
    const auto designed = dir / "VivUvud";
    std::filesystem::path root;
    int error = 0;
    ASSERT_TRUE(PrepareWorkspaceRoot(designed, root, error));
    ASSERT_EQ(root, designed);
    const auto elsewhere = dir / "elsewhere";
    std::filesystem::create_directories(elsewhere);
    // Swaps the checked root for a link between the check and the creation of the per-file folder.
    std::filesystem::remove(root);
    std::filesystem::create_directory_symlink(elsewhere, root);

    // The creation refuses the link, reports a system error and makes nothing behind it.
    EXPECT_FALSE(CreatePerFileFolder(root, "a.odf0", error));
    EXPECT_NE(error, 0);
    EXPECT_TRUE(std::filesystem::is_empty(elsewhere));
    // Checked again, the root moves to a private folder of its own.
    ASSERT_TRUE(PrepareWorkspaceRoot(designed, root, error));
    EXPECT_NE(root, designed);
    EXPECT_TRUE(CreatePerFileFolder(root, "a.odf0", error));
}

TEST_F(WorkspaceTest, LinkHoldingThePerFileNameIsReplacedNotFollowed) {
    const auto root = dir / "VivUvud";
    std::filesystem::path prepared;
    int error = 0;
    ASSERT_TRUE(PrepareWorkspaceRoot(root, prepared, error));
    const auto elsewhere = dir / "elsewhere";
    std::filesystem::create_directories(elsewhere);
    // A link already holding the per-file name is replaced by a private folder, and the folder it
    // pointed to is left in place.
    std::filesystem::create_directory_symlink(elsewhere, root / "a.odf0");
    ASSERT_TRUE(CreatePerFileFolder(root, "a.odf0", error));
    EXPECT_TRUE(IsPrivateFolder(root / "a.odf0"));
    EXPECT_TRUE(std::filesystem::exists(elsewhere));
}

TEST_F(WorkspaceTest, NoPrivateRootAtAllIsAFailureWithTheSystemsReason) {
    WriteFile(dir / "not-a-folder", "x");
    std::filesystem::path root;
    int error = 0;
    // A file where a parent folder should be leaves no place for the root or a fallback beside it,
    // so preparing fails and passes on the system's ENOTDIR.
    EXPECT_FALSE(PrepareWorkspaceRoot(dir / "not-a-folder" / "VivUvud", root, error));
    EXPECT_EQ(error, ENOTDIR);
}

}  // namespace
}  // namespace qff::test
