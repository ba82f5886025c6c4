/*
 * Runs whole repair passes through a JobScenario: files of chosen kinds are listed, s.Repair()
 * runs a pass, and the recording view collects log lines, notices, control events, row marks,
 * icons, working folders and the positions of the total bar. Expected logs are built from per-file
 * line builders in list order, followed by the end lines. Hooks on the view (StopAfterLine,
 * afterLine) act right after a chosen log line. That is how stops, permission changes, added rows
 * and a swapped workspace root land in the middle of a pass. Each file's working folder is its
 * name plus its row index, directly under the workspace root.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <future>
#include <set>

#include "JobScenario.h"
#include "engine/RepairWorkspace.h"
#include "jobs/RepairJob.h"

namespace qff::test {
namespace {

namespace fs = std::filesystem;
using Icon = JobView::RowIcon;

// RepairedEmpty: repaired, but with the built-in empty formula.
enum class Outcome { Repaired, RepairedEmpty, Failed, Stopped };

// Holds a listed set, the outcome expected for each file and the whole sequence of total-bar
// positions. For three files that all run, the sequence is 0, 0, then 1, 2, 3 after each file, and
// 3 once more at the end. A stop after the first file jumps from 1 straight to 3.
struct RepairCase {
    const char* name;
    std::vector<FileKind> files;
    // Stop is confirmed right after this file's " file is open...." line (-1: never).
    int stopDuringScanOf;
    std::vector<Outcome> outcomes;
    std::vector<int> totalPositions;
};

// Google Test uses this overload to print a parameter, so a failure shows only the case name.
void PrintTo(const RepairCase& c, std::ostream* os) {
    *os << c.name;
}

class RepairScenario : public ::testing::TestWithParam<RepairCase> {};

TEST_P(RepairScenario, LogMarksIconsFoldersAndProgress) {
    const RepairCase& c = GetParam();
    JobScenario s;
    std::vector<std::string> paths;
    for (std::size_t i = 0; i < c.files.size(); ++i) {
        // Files are listed as f0.odf, f1.odf and so on, so each expected working folder is that
        // name followed by its row index, e.g. f1.odf1.
        paths.push_back(s.List(c.files[i], "f" + std::to_string(i) + ".odf"));
    }
    if (c.stopDuringScanOf >= 0) {
        // The stop is tied to the exact open line of the chosen file, so it arrives while that
        // file is in hand.
        s.view.StopAfterLine(paths[c.stopDuringScanOf] + " file is open....", &s.running);
    }
    s.Repair();

    std::vector<LogLine> expected;
    std::vector<int> marks;
    std::vector<Icon> icons;
    int failures = 0;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        const fs::path folder = s.root() / ("f" + std::to_string(i) + ".odf" + std::to_string(i));
        switch (c.outcomes[i]) {
            case Outcome::Repaired:
            case Outcome::RepairedEmpty:
                // The second argument selects the lines of a repair that fell back to the built-in
                // empty formula.
                Append(expected, RepairedLines(paths[i], c.outcomes[i] == Outcome::RepairedEmpty));
                marks.push_back(1);
                icons.push_back(Icon::Repaired);
                EXPECT_EQ(s.view.rows[i].folder, folder) << i;
                // Whatever the scan found, the folder holds a usable formula body.
                EXPECT_GE(fs::file_size(folder / "content.xml"), 191u) << i;
                break;
            // A failed file keeps the Listed icon and gets no working folder, while a stopped one
            // is shown as NotRepaired.
            case Outcome::Failed:
                Append(expected, ExtractionFailedLines(paths[i]));
                marks.push_back(0);
                icons.push_back(Icon::Listed);
                EXPECT_TRUE(s.view.rows[i].folder.empty()) << i;
                EXPECT_FALSE(fs::exists(folder)) << i;
                ++failures;
                break;
            case Outcome::Stopped:
                Append(expected, RepairStoppedLines(paths[i]));
                marks.push_back(0);
                icons.push_back(Icon::NotRepaired);
                EXPECT_TRUE(s.view.rows[i].folder.empty()) << i;
                EXPECT_FALSE(fs::exists(folder)) << i;
                break;
        }
    }
    Append(expected, RepairEndLines());

    EXPECT_EQ(s.view.log, expected);
    EXPECT_EQ(s.view.Marks(), marks);
    EXPECT_EQ(s.view.Icons(), icons);
    EXPECT_EQ(s.view.totalPositions, c.totalPositions);
    // One notice for each file that could not be opened, none otherwise.
    EXPECT_EQ(static_cast<int>(s.view.notices.size()), failures);
    // The running flag is back to 0 after the pass, whether it was stopped or not.
    EXPECT_EQ(s.running.load(), 0);
}

// One-letter aliases keep the rows of the case table short.
const Outcome R = Outcome::Repaired;
const Outcome E = Outcome::RepairedEmpty;
const Outcome F = Outcome::Failed;
const Outcome S = Outcome::Stopped;
const FileKind G = FileKind::Good;

// Empty and junk files still count as repaired, with the empty formula, while a missing path and a
// folder fail. A stop during the last file changes nothing, since no file follows it.
INSTANTIATE_TEST_SUITE_P(
    Cases, RepairScenario,
    ::testing::Values(
        RepairCase{
            "MiddleOfThreeLocked", {G, FileKind::Locked, G}, -1, {R, F, R}, {0, 0, 1, 2, 3, 3}},
        // The file in hand when Stop comes finishes whole, its own formula included.
        RepairCase{"StopDuringFirstScan", {G, G, G}, 0, {R, S, S}, {0, 0, 1, 3}},
        RepairCase{"StopDuringLastFileLeavesNoTrace", {G, G, G}, 2, {R, R, R}, {0, 0, 1, 2, 3, 3}},
        RepairCase{"EmptyList", {}, -1, {}, {0, 0, 0}},
        RepairCase{"MissingEmptyJunkAndFolderAmongGood",
                   {FileKind::Missing, G, FileKind::Empty, FileKind::Junk, FileKind::Folder, G},
                   -1,
                   {F, R, E, E, F, R},
                   {0, 0, 1, 2, 3, 4, 5, 6, 6}}),
    [](const auto& test) { return std::string(test.param.name); });

// A stop confirmed while a file is in hand never cuts its repair short: the scan and
// the search for the original of its damaged formula run to their end, so the file is
// saved with its own formula, and only the files after it are stopped.
struct StopMoment {
    const char* name;
    const char* afterLine;  // the stop comes right after the file in hand logs this
};

void PrintTo(const StopMoment& m, std::ostream* os) {
    *os << m.name;
}

class StopWhileInHand : public ::testing::TestWithParam<StopMoment> {};

// a.odf has a flipped bit and b.odf, listed after it, is the only file the stop may touch. The
// saved content.xml must equal a's own member, and the row must record kOwn.
TEST_P(StopWhileInHand, FinishesTheFileWithItsOwnFormula) {
    JobScenario s;
    const std::string a = s.List(FileKind::FlippedBit, "a.odf");
    const std::string b = s.List(FileKind::Good, "b.odf");
    s.view.StopAfterLine(a + GetParam().afterLine, &s.running);
    s.Repair();

    std::vector<LogLine> expected = RepairedLines(a);
    Append(expected, RepairStoppedLines(b));
    Append(expected, RepairEndLines());
    EXPECT_EQ(s.view.log, expected);
    EXPECT_EQ(s.view.Marks(), (std::vector<int>{1, 0}));
    EXPECT_EQ(s.view.Icons(), (std::vector<Icon>{Icon::Repaired, Icon::NotRepaired}));
    EXPECT_EQ(s.view.rows[0].formula, FormulaSource::kOwn);
    EXPECT_EQ(ReadTree(s.view.rows[0].folder)["content.xml"], s.MembersOf(a)["content.xml"]);
}

// The two moments bracket the scan: one stop lands on the open line, the other on the closed line,
// between the scan and the search.
INSTANTIATE_TEST_SUITE_P(Moments, StopWhileInHand,
                         ::testing::Values(StopMoment{"DuringTheScan", " file is open...."},
                                           StopMoment{"AfterTheScanBeforeTheSearch",
                                                      " file is closed...."}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(RepairJob, StartAndEndSwitchControlsLikeTheView) {
    JobScenario s;
    s.List(FileKind::Good, "a.odf");
    s.Repair();
    // The whole sequence is compared, so the order in which controls switch matters as much as
    // their states. "total range 1" is the size of the one-file list.
    const std::vector<std::string> expected = {
        // Start, on the user-interface thread (no workspace yet, so no wipe).
        "flag listRepaired on", "preview NotRepaired", "hint Repairing", "button RepairFiles off",
        "flag repairEnabled off", "button RemoveFiles off", "button Stop on", "show Stop on",
        "button SelectFiles off", "flag selectEnabled off", "preview Repairing", "log text \"\"",
        // The pass.
        "file row on", "total row on", "relayout", "total reset", "total range 1",
        // End steps.
        "preview SelectToPreview", "button SelectFiles on", "flag selectEnabled on",
        "show Stop off", "save group on", "flag repairEnabled on", "button RepairFiles on",
        "button RemoveFiles on", "hint Repaired", "file row off", "total row off", "relayout"};
    EXPECT_EQ(s.view.events, expected);
}

TEST(RepairJob, StopIsConfirmedOnlyByYes) {
    for (const int answer : {kIdYes, kIdNo}) {
        JobScenario s;
        // A running pass is simulated so that the question is asked. Yes clears the flag and turns
        // Stop off; no leaves both as they were.
        s.running = 1;
        s.view.answer = answer;
        EXPECT_EQ(ConfirmStop(s.params), answer == kIdYes);
        EXPECT_EQ(s.view.notices,
                  std::vector<std::string>{"question Are you sure to stop the running process?"});
        EXPECT_EQ(s.running.load(), answer == kIdYes ? 0 : 1);
        EXPECT_EQ(s.view.events, answer == kIdYes ? std::vector<std::string>{"button Stop off"}
                                                  : std::vector<std::string>{});
    }
}

TEST(RepairJob, SecondPassStartsFromAnEmptyWorkspaceAndLog) {
    JobScenario s;
    const std::string a = s.List(FileKind::Good, "a.odf");
    s.Repair();
    const auto firstLog = s.view.log;
    // A file is left inside the previous working folder, and an entry is planted under a name no
    // listed row would use. The second pass must remove both.
    WriteFile(s.root() / "a.odf0" / "left-over.txt", "from the first pass");
    WriteFile(s.root() / "stray.odf7", "not of this list");
    s.view.events.clear();
    s.Repair();

    // The wipe blanks the preview before any folder goes.
    ASSERT_GE(s.view.events.size(), 2u);
    EXPECT_EQ(s.view.events[0], "preview Picture");
    // The log equals the first pass's, so it is cleared at the start of a pass, not appended to.
    EXPECT_EQ(s.view.log, firstLog);
    EXPECT_EQ(ReadTree(s.root() / "a.odf0").count("left-over.txt"), 0u);
    EXPECT_FALSE(fs::exists(s.root() / "stray.odf7"));
    EXPECT_EQ(s.view.Marks(), std::vector<int>{1});
}

TEST(RepairJob, SameNameInTwoFoldersGetsTwoWorkingFolders) {
    JobScenario s;
    const std::string x = s.List(FileKind::Good, "formula.odf", "x");
    const std::string y = s.List(FileKind::Good, "formula.odf", "y");
    s.Repair();
    // Both files are named formula.odf; the row index appended to each name keeps their folders
    // apart.
    ASSERT_EQ(s.view.rows[0].folder, s.root() / "formula.odf0");
    ASSERT_EQ(s.view.rows[1].folder, s.root() / "formula.odf1");
    EXPECT_EQ(ReadTree(s.view.rows[0].folder)["content.xml"], s.MembersOf(x)["content.xml"]);
    EXPECT_EQ(ReadTree(s.view.rows[1].folder)["content.xml"], s.MembersOf(y)["content.xml"]);
}

// The longest names a folder can hold, in the rows where the position adds one and
// two digits: every file gets a working folder of its own and the pass goes on.
TEST(RepairJob, LongestFileNamesGetWorkingFoldersInAnyRow) {
    JobScenario s;
    const std::string longName = std::string(251, 'n') + ".odf";  // 255 bytes
    // Two-byte characters from an odd offset: a cut at kPerFileNameBytes would split one.
    std::string wide = "x";
    while (wide.size() < 251) {
        wide += "\xc3\xa9";
    }
    wide.resize(250);
    wide += ".odf";  // 254 bytes
    std::vector<std::string> paths;
    for (int row = 0; row < 13; ++row) {
        // Rows 1 and 2 carry the 255-byte name and row 12 the 254-byte one. Each row lists from
        // its own "in<row>" folder, so equal names can coexist.
        const std::string name = row == 1    ? longName
                                 : row == 12 ? wide
                                 : row == 2  ? longName
                                             : "f" + std::to_string(row) + ".odf";
        paths.push_back(s.List(FileKind::Good, name, "in" + std::to_string(row)));
    }
    s.Repair();
    EXPECT_TRUE(s.view.notices.empty());
    EXPECT_EQ(s.view.Marks(), std::vector<int>(13, 1));
    std::set<fs::path> folders;
    for (int row = 0; row < 13; ++row) {
        SCOPED_TRACE(row);
        const fs::path folder = s.view.rows[row].folder;
        ASSERT_EQ(folder.parent_path(), s.root());
        // The suffix never pushes a folder name past 255 bytes, so a long name is cut to make room
        // for its row index.
        EXPECT_LE(folder.filename().string().size(), 255u);
        EXPECT_TRUE(folder.filename().string().ends_with(std::to_string(row)));
        EXPECT_EQ(ReadTree(folder)["content.xml"], s.MembersOf(paths[row])["content.xml"]);
        folders.insert(folder);
    }
    EXPECT_EQ(folders.size(), 13u) << "two rows share a working folder";
    // Whole characters only: the name is still valid UTF-8.
    EXPECT_EQ(s.view.rows[12].folder.filename().string(),
              std::string(wide, 0, kPerFileNameBytes - 1) + "12");
}

// A working folder that cannot be made fails that file alone, as an unreadable file
// would; only a root that fails its check ends the pass.
TEST(RepairJob, AFolderThatCannotBeMadeFailsOnlyItsFile) {
    JobScenario s;
    const std::string a = s.List(FileKind::Good, "a.odf");
    const std::string b = s.List(FileKind::Good, "b.odf");
    const std::string c = s.List(FileKind::Good, "c.odf");
    // Root ignores folder permissions, so there the failure comes from another owner's folder
    // under b's expected name b.odf1, giving EEXIST. Otherwise the root is made read-only during b
    // and writable again at c's open line, giving EACCES.
    const bool asRoot = ::geteuid() == 0;
    s.view.afterLine = [&](const std::string& line) {
        if (line == b + " file is open....\r\n") {
            if (asRoot) {
                // Someone else's folder holds the name.
                fs::create_directory(s.root() / "b.odf1");
                ASSERT_EQ(::chown((s.root() / "b.odf1").c_str(), 4242, 4242), 0);
            } else {
                ::chmod(s.root().c_str(), 0500);
            }
        } else if (line == c + " file is open....\r\n" && !asRoot) {
            ::chmod(s.root().c_str(), 0700);
        }
    };
    s.Repair();

    EXPECT_EQ(
        s.view.notices,
        std::vector<std::string>{"notice " + std::string(std::strerror(asRoot ? EEXIST : EACCES))});
    std::vector<LogLine> expected = RepairedLines(a);
    std::vector<LogLine> scanned = RepairedLines(b);
    // b's open, extracted and closed lines are logged before its folder is made, so they stay
    // ahead of its failure lines.
    scanned.resize(3);  // open, extracted, closed
    Append(expected, scanned);
    Append(expected, ExtractionFailedLines(b));
    Append(expected, RepairedLines(c));
    Append(expected, RepairEndLines());
    EXPECT_EQ(s.view.log, expected);
    EXPECT_EQ(s.view.Marks(), (std::vector<int>{1, 0, 1}));
    EXPECT_EQ(s.view.Icons(), (std::vector<Icon>{Icon::Repaired, Icon::Listed, Icon::Repaired}));
    EXPECT_TRUE(s.view.rows[1].folder.empty());
    // The failed file still counts toward the total, which reaches 3.
    EXPECT_EQ(s.view.totalPositions.back(), 3);
}

// A row repaired by one pass and unreadable at the next must not keep its tick and
// mark: its salvage went with the wipe, so a save would pack nothing under its name.
TEST(RepairJob, RowThatFailsAtTheNextPassLosesItsMarkAndFolder) {
    JobScenario s;
    const std::string a = s.List(FileKind::Good, "a.odf");
    s.Repair();
    ASSERT_EQ(s.view.Marks(), std::vector<int>{1});
    // The lock lasts to the end of the test, so a stays unreadable through the whole second pass.
    LockedFile lock(a);
    s.Repair();
    EXPECT_EQ(s.view.Marks(), std::vector<int>{0});
    EXPECT_EQ(s.view.Icons(), std::vector<Icon>{Icon::Listed});
    EXPECT_TRUE(s.view.rows[0].folder.empty());
}

TEST(RepairJob, RowsDroppedDuringThePassAreLeftAlone) {
    JobScenario s;
    const std::string a = s.List(FileKind::Good, "a.odf");
    // A row added after a's open line is outside the pass: it gets no log lines, keeps mark 0 and
    // the Listed icon, and the total stops at 1.
    s.view.afterLine = [&](const std::string& line) {
        if (line == a + " file is open....\r\n") {
            s.view.AddRow(s.dir().string() + "/dropped.odf");
        }
    };
    s.Repair();
    std::vector<LogLine> expected = RepairedLines(a);
    Append(expected, RepairEndLines());
    EXPECT_EQ(s.view.log, expected);
    EXPECT_EQ(s.view.Marks(), (std::vector<int>{1, 0}));
    EXPECT_EQ(s.view.Icons(), (std::vector<Icon>{Icon::Repaired, Icon::Listed}));
    EXPECT_EQ(s.view.totalPositions.back(), 1);
}

// Another user's folder the salvage must never reach, and the moment a link to it
// takes the place of the workspace root.
enum class Swap { kBetweenPasses, kDuringTheScan };

class RootSwappedForALink : public ::testing::TestWithParam<Swap> {};

TEST_P(RootSwappedForALink, SalvageStaysInAPrivateFolder) {
    JobScenario s;
    const std::string a = s.List(FileKind::WithPictures, "a.odf");
    const std::string b = s.List(FileKind::Good, "b.odf");
    const fs::path victim = s.dir() / "victim";
    fs::create_directories(victim);
    // Removes the workspace root and puts a link to the victim folder in its place.
    const auto plant = [&] {
        fs::remove_all(s.root());
        fs::create_directory_symlink(victim, s.root());
    };
    // In the between-passes case, the first pass makes the real root and the second pass finds the
    // link in its place.
    if (GetParam() == Swap::kBetweenPasses) {
        s.Repair();
        plant();
    } else {
        // After the pass has checked the root, before it makes a's folder.
        s.view.afterLine = [&, done = false](const std::string& line) mutable {
            if (!done && line == a + " file is open....\r\n") {
                plant();
                done = true;
            }
        };
    }
    s.Repair();

    EXPECT_TRUE(fs::is_empty(victim)) << "salvage written through the link";
    EXPECT_TRUE(s.view.notices.empty());
    std::vector<LogLine> expected = RepairedLines(a);
    Append(expected, RepairedLines(b));
    Append(expected, RepairEndLines());
    EXPECT_EQ(s.view.log, expected);
    EXPECT_EQ(s.view.Marks(), (std::vector<int>{1, 1}));
    const fs::path root = s.view.rows[0].folder.parent_path();
    // The pass must have moved to a different root, one that IsPrivateFolder accepts, and made
    // both files' folders there without a notice.
    EXPECT_NE(root, s.root());
    EXPECT_TRUE(IsPrivateFolder(root)) << root;
    EXPECT_EQ(s.view.rows[1].folder.parent_path(), root);
    EXPECT_EQ(CurrentWorkspaceRoot(s.root()), root) << "the window must find it to wipe it";
    EXPECT_EQ(ReadTree(s.view.rows[0].folder)["content.xml"], s.MembersOf(a)["content.xml"]);
    EXPECT_TRUE(fs::is_symlink(s.root())) << "the planted link is left as it is";
    // The test wipes the replacement root itself.
    WipeFolder(root);
}

// Names the during-scan case after the window it hits, between the root check and the per-file
// folder.
INSTANTIATE_TEST_SUITE_P(When, RootSwappedForALink,
                         ::testing::Values(Swap::kBetweenPasses, Swap::kDuringTheScan),
                         [](const auto& test) {
                             return std::string(test.param == Swap::kBetweenPasses
                                                    ? "BetweenPasses"
                                                    : "BetweenRootCheckAndPerFileFolder");
                         });

TEST(RepairJob, NoPrivateRootStopsThePassWithTheSystemsReason) {
    JobScenario s;
    const std::string a = s.List(FileKind::Good, "a.odf");
    const std::string b = s.List(FileKind::Good, "b.odf");
    // A regular file stands where a directory on the root's path must be, so the root cannot be
    // made and the system reports ENOTDIR. The pass then fails every file without opening any
    // package, and the total still reaches 2.
    WriteFile(s.dir() / "blocked", "a file where the temporary folder should be");
    s.params.workspaceRoot = s.dir() / "blocked" / "VivUvud";
    s.Repair();

    EXPECT_EQ(s.view.notices,
              std::vector<std::string>{"notice " + std::string(std::strerror(ENOTDIR))});
    std::vector<LogLine> expected = ExtractionFailedLines(a);
    Append(expected, ExtractionFailedLines(b));
    Append(expected, RepairEndLines());
    EXPECT_EQ(s.view.log, expected) << "no package is even opened";
    EXPECT_EQ(s.view.Marks(), (std::vector<int>{0, 0}));
    EXPECT_EQ(s.view.Icons(), (std::vector<Icon>{Icon::Listed, Icon::Listed}));
    EXPECT_TRUE(s.view.rows[0].folder.empty());
    EXPECT_EQ(s.view.totalPositions.back(), 2);
    EXPECT_EQ(s.running.load(), 0);
}

// Listed names that are not files: none may hold up the pass; each gets the
// open-failure notice and its failure line, like a folder.
enum class Special { kNamedPipe, kSocket, kDevice };

class SpecialFileListed : public ::testing::TestWithParam<Special> {};

TEST_P(SpecialFileListed, FailsAtOnceInsteadOfHangingThePass) {
    JobScenario s;
    const std::string good = s.List(FileKind::Good, "a.odf");
    // The special entry sits in the same "in" folder as the listed files; the device case uses
    // /dev/zero instead.
    std::string special = (s.dir() / "in" / "special.odf").string();
    int socketFd = -1;
    switch (GetParam()) {
        case Special::kNamedPipe:
            ASSERT_EQ(::mkfifo(special.c_str(), 0600), 0);
            break;
        case Special::kSocket: {
            socketFd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            // sun_path must also hold the terminating zero, hence the strict bound before the
            // copy.
            ASSERT_LT(special.size(), sizeof address.sun_path);
            std::strcpy(address.sun_path, special.c_str());
            // Binding creates the socket entry at the listed path.
            ASSERT_EQ(::bind(socketFd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
            break;
        }
        case Special::kDevice:
            special = "/dev/zero";
            break;
    }
    s.view.AddRow(special);

    // The pass runs on another thread, so a hang ends in a 20-second timeout instead of holding up
    // the whole run.
    auto pass = std::async(std::launch::async, [&] { s.Repair(); });
    if (pass.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        // Free the pass before failing: a writer ends the wait on the pipe.
        const int writer = ::open(special.c_str(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0) {
            ::close(writer);
        }
        pass.wait();
        ADD_FAILURE() << "the pass hung on " << special;
    }
    if (socketFd >= 0) {
        ::close(socketFd);
    }
    std::vector<LogLine> expected = RepairedLines(good);
    Append(expected, ExtractionFailedLines(special));
    Append(expected, RepairEndLines());
    EXPECT_EQ(s.view.log, expected);
    ASSERT_EQ(s.view.notices.size(), 1u);
    // Only the "notice " prefix is checked, so any system reason the kind of entry raises is
    // accepted.
    EXPECT_EQ(s.view.notices[0].rfind("notice ", 0), 0u);
    EXPECT_EQ(s.view.Marks(), (std::vector<int>{1, 0}));
    EXPECT_EQ(s.view.Icons(), (std::vector<Icon>{Icon::Repaired, Icon::Listed}));
}

INSTANTIATE_TEST_SUITE_P(Kind, SpecialFileListed,
                         ::testing::Values(Special::kNamedPipe, Special::kSocket, Special::kDevice),
                         [](const auto& test) {
                             // The device case breaks out of the switch and reaches the final
                             // return.
                             switch (test.param) {
                                 case Special::kNamedPipe:
                                     return std::string("NamedPipe");
                                 case Special::kSocket:
                                     return std::string("Socket");
                                 case Special::kDevice:
                                     break;
                             }
                             return std::string("Device");
                         });

}  // namespace
}  // namespace qff::test
