#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <cstring>
#include <optional>
#include <set>

#include "DestinationCases.h"
#include "JobScenario.h"
#include "jobs/SaveJob.h"
#include "jobs/SavedNames.h"

namespace qff::test {
namespace {

namespace fs = std::filesystem;

enum class Saved { Written, NotRepaired, Stopped };

struct SaveCase {
    const char* name;
    std::vector<FileKind> files;  // Missing files fail the repair and stay unrepaired
    bool media;
    bool trailingSeparator;
    int stopWhileSaving;  // Stop is confirmed as this file starts saving (-1: never)
    std::vector<Saved> outcomes;
    std::vector<int> totalPositions;
};

void PrintTo(const SaveCase& c, std::ostream* os) {
    *os << c.name;
}

// Undoes the percent-encoding of a file:// address, or gives nullopt when the address holds
// anything but A-Z a-z 0-9 / . _ ~ - and %XX: such a character could end the attribute
// value or be changed by the renderer.
std::optional<std::string> DecodeAddress(const std::string& address) {
    const std::string scheme = "file://";
    if (address.rfind(scheme, 0) != 0) {
        return std::nullopt;
    }
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') {
            return c - '0';
        }
        return c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    };
    std::string out;
    for (std::size_t i = scheme.size(); i < address.size(); ++i) {
        const char c = address[i];
        if (std::isalnum(static_cast<unsigned char>(c)) || std::strchr("/._~-", c) != nullptr) {
            out += c;
        } else if (c == '%' && i + 2 < address.size() && hex(address[i + 1]) >= 0 &&
                   hex(address[i + 2]) >= 0) {
            out += static_cast<char>(hex(address[i + 1]) * 16 + hex(address[i + 2]));
            i += 2;
        } else {
            return std::nullopt;
        }
    }
    return out;
}

// The final notice links the absolute folder and shows the destination as typed: the
// text, with the empty tags the renderer drops removed and "&lt;" read back, is `typed`.
void ExpectFolderLink(const std::string& notice, const std::string& typed) {
    const std::string head =
        "view File(s) saving process has been completed.Saved file(s) location is:<br><a href='";
    ASSERT_EQ(notice.rfind(head, 0), 0u) << notice;
    const std::size_t close = notice.find("'>", head.size());
    ASSERT_NE(close, std::string::npos) << notice;
    ASSERT_TRUE(notice.ends_with("</a>")) << notice;
    const std::string address = notice.substr(head.size(), close - head.size());
    const std::string text = notice.substr(close + 2, notice.size() - close - 2 - 4);

    const std::optional<std::string> folder = DecodeAddress(address);
    ASSERT_TRUE(folder.has_value()) << address;
    EXPECT_EQ(*folder, fs::absolute(typed).string());

    std::string shown;
    for (std::size_t i = 0; i < text.size();) {
        if (text.compare(i, 2, "<>") == 0) {
            i += 2;
        } else if (text.compare(i, 4, "&lt;") == 0) {
            shown += '<';
            i += 4;
        } else {
            // Any other "<" would open a tag, an "&" before a letter could be an entity.
            EXPECT_NE(text[i], '<') << text;
            if (text[i] == '&') {
                EXPECT_EQ(text.compare(i + 1, 2, "<>"), 0) << text;
            }
            shown += text[i++];
        }
    }
    EXPECT_EQ(shown, typed);
}

class SaveScenario : public ::testing::TestWithParam<SaveCase> {};

TEST_P(SaveScenario, LogPackagesMediaMarksAndNotice) {
    const SaveCase& c = GetParam();
    JobScenario s;
    std::vector<std::string> paths;
    for (std::size_t i = 0; i < c.files.size(); ++i) {
        paths.push_back(s.List(c.files[i], "f" + std::to_string(i) + ".odf"));
    }
    s.Repair();
    const fs::path out = s.dir() / "out";
    fs::create_directory(out);
    const std::string typed = out.string() + (c.trailingSeparator ? "/" : "");
    s.view.media = c.media;
    if (c.stopWhileSaving >= 0) {
        s.view.StopAfterLine(paths[c.stopWhileSaving] + " saving of file starts....", &s.running);
    }
    s.view.notices.clear();
    s.view.totalPositions.clear();

    ASSERT_EQ(s.Save(typed), 1);

    std::vector<LogLine> expected;
    std::vector<int> marks;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        const std::string name = "f" + std::to_string(i) + ".odf";
        const bool pictures = c.files[i] == FileKind::WithPictures;
        const fs::path media = out / (name + "_MediaContent");
        switch (c.outcomes[i]) {
            case Saved::Written: {
                Append(expected, SavedLines(paths[i], !c.media ? 0 : pictures ? 1 : 2));
                marks.push_back(1);
                const auto package = ReadPackage(out / ("MENDED_" + name));
                ASSERT_TRUE(package.has_value()) << name;
                EXPECT_EQ(*package, s.MembersOf(paths[i])) << name;
                if (c.media && pictures) {
                    const std::map<std::string, std::string> copied = {
                        {"thumbnail.png", s.MembersOf(paths[i])["Thumbnails/thumbnail.png"]},
                        {"diagram.JPG", s.MembersOf(paths[i])["Pictures/diagram.JPG"]}};
                    EXPECT_EQ(ReadTree(media), copied) << name;
                } else {
                    EXPECT_FALSE(fs::exists(media)) << name;
                }
                break;
            }
            case Saved::NotRepaired:
                Append(expected, NotRepairedSaveLines(paths[i]));
                marks.push_back(0);
                break;
            case Saved::Stopped:
                Append(expected, SaveStoppedLines(paths[i]));
                marks.push_back(0);
                break;
        }
        if (c.outcomes[i] != Saved::Written) {
            EXPECT_FALSE(fs::exists(out / ("MENDED_" + name))) << name;
            EXPECT_FALSE(fs::exists(media)) << name;
        }
    }
    Append(expected, SaveEndLines());

    EXPECT_EQ(s.view.log, expected);
    EXPECT_EQ(s.view.Marks(), marks);
    EXPECT_EQ(s.view.totalPositions, c.totalPositions);
    // The notice shows the destination exactly as typed, as a link to itself.
    ASSERT_EQ(s.view.notices.size(), 1u);
    ExpectFolderLink(s.view.notices[0], typed);
    EXPECT_EQ(s.running.load(), 0);
    // Nothing but packages and media folders lands in the destination.
    for (const auto& entry : fs::directory_iterator(out)) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(name.rfind("MENDED_", 0) == 0 || name.ends_with("_MediaContent")) << name;
    }
}

const Saved W = Saved::Written;
const Saved U = Saved::NotRepaired;
const Saved S = Saved::Stopped;
const FileKind G = FileKind::Good;
const FileKind P = FileKind::WithPictures;
const FileKind M = FileKind::Missing;

INSTANTIATE_TEST_SUITE_P(
    Cases, SaveScenario,
    ::testing::Values(
        SaveCase{"MediaOffWritesNoMediaFolder", {P, G}, false, false, -1, {W, W}, {0, 0, 1, 2, 2}},
        SaveCase{"MediaOnWithPictures", {P}, true, false, -1, {W}, {0, 0, 1, 1}},
        SaveCase{"MediaOnWithoutPictures", {G}, true, true, -1, {W}, {0, 0, 1, 1}},
        SaveCase{
            "UnrepairedRowsAreSkipped", {M, G, M}, false, false, -1, {U, W, U}, {0, 0, 1, 2, 3, 3}},
        SaveCase{"EmptyList", {}, true, false, -1, {}, {0, 0, 0}},
        SaveCase{"NothingRepaired", {M, M}, true, true, -1, {U, U}, {0, 0, 1, 2, 2}},
        // The stop shows at the next repaired row; unrepaired rows before it keep
        // their own line.
        SaveCase{
            "StopWhileFirstFileSaves", {G, M, G, G}, false, true, 0, {W, U, S, S}, {0, 0, 1, 2, 4}},
        SaveCase{"StopWhileLastRepairedFileSaves",
                 {G, G, M},
                 false,
                 false,
                 1,
                 {W, W, U},
                 {0, 0, 1, 2, 3, 3}}),
    [](const auto& test) { return std::string(test.param.name); });

class FinalNotice : public ::testing::TestWithParam<FolderCase> {};

// Folder names that broke the link: a quote ended the address early, "&lt;" showed as
// "<", and blanks, "%" and line feeds reached the opener as they were.
TEST_P(FinalNotice, LinksExactlyTheFolderAndShowsItAsTyped) {
    JobScenario s;
    // A relative destination is read against the working folder, here the scenario's.
    const TypedDestination destination(s.dir(), GetParam());
    ASSERT_TRUE(destination.Made());
    const fs::path& folder = destination.Folder();
    const std::string& typed = destination.Typed();
    s.view.notices.clear();
    const int result = s.Save(typed);
    ASSERT_EQ(s.view.notices.size(), 1u);
    ExpectFolderLink(s.view.notices[0], typed);
    EXPECT_TRUE(fs::equivalent(fs::absolute(typed), folder));
    EXPECT_EQ(result, 1);
}

INSTANTIATE_TEST_SUITE_P(Folders, FinalNotice, ::testing::ValuesIn(FolderCases()),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(SaveJob, StartAndEndSwitchControlsLikeTheView) {
    JobScenario s;
    s.List(FileKind::Good, "a.odf");
    s.Repair();
    s.view.events.clear();
    fs::create_directory(s.dir() / "out");
    ASSERT_EQ(s.Save(s.dir() / "out"), 1);
    const std::vector<std::string> expected = {
        "save group off", "log text \"\"", "flag selectEnabled off", "flag repairEnabled off",
        "button RepairFiles off", "button RemoveFiles off", "button SelectFiles off", "hint Saving",
        "button Stop on", "show Stop on", "file row off", "total row on", "relayout", "total reset",
        "total range 1",
        // End of the pass.
        "hint Saved", "show Stop off", "save group on", "flag selectEnabled on",
        "flag repairEnabled on", "button RepairFiles on", "button RemoveFiles on",
        "button SelectFiles on", "file row off", "total row off", "relayout"};
    EXPECT_EQ(s.view.events, expected);
}

TEST(SaveJob, DestinationThatIsNoFolderChangesNothing) {
    JobScenario s;
    s.List(FileKind::Good, "a.odf");
    s.Repair();
    WriteFile(s.dir() / "plain-file", "x");
    for (const std::string& dest :
         {std::string(), (s.dir() / "missing").string(), (s.dir() / "plain-file").string()}) {
        s.view.events.clear();
        s.view.notices.clear();
        const auto log = s.view.log;
        s.running = 1;  // claimed by the caller before it started the worker
        EXPECT_EQ(s.Save(dest), 0) << dest;
        EXPECT_EQ(s.view.notices,
                  std::vector<std::string>{"notice Please select a valid folder path."})
            << dest;
        EXPECT_TRUE(s.view.events.empty()) << dest;
        EXPECT_EQ(s.view.log, log) << dest;
        EXPECT_EQ(s.running.load(), 0) << dest;
    }
    EXPECT_FALSE(fs::exists(s.dir() / "MENDED_a.odf"));
}

TEST(SaveJob, AfterAStoppedSaveTheRemainingRowsNoLongerCountAsRepaired) {
    JobScenario s;
    const std::string a = s.List(FileKind::Good, "a.odf");
    const std::string b = s.List(FileKind::Good, "b.odf");
    s.Repair();
    fs::create_directory(s.dir() / "out");
    s.view.StopAfterLine(a + " saving of file starts....", &s.running);
    s.Save(s.dir() / "out");
    s.view.afterLine = nullptr;
    s.Save(s.dir() / "out");
    std::vector<LogLine> expected = SavedLines(a, 2);
    Append(expected, NotRepairedSaveLines(b));
    Append(expected, SaveEndLines());
    EXPECT_EQ(s.view.log, expected);
}

// Rows keep the folder their repair made: after the first of two same-named files is
// removed, the second, now at position 0, must still save its own salvage and not
// the removed file's (formula.odf0).
TEST(SaveJob, RemovedRowNeverLendsItsSalvageToAnother) {
    JobScenario s;
    s.List(FileKind::Good, "formula.odf", "x");
    const std::string y = s.List(FileKind::Good, "formula.odf", "y");
    const std::string z = s.List(FileKind::Good, "other.odf", "z");
    s.Repair();
    s.view.RemoveRow(0);
    fs::create_directory(s.dir() / "out");
    s.view.media = false;
    ASSERT_EQ(s.Save(s.dir() / "out"), 1);
    EXPECT_EQ(ReadPackage(s.dir() / "out" / "MENDED_formula.odf"), s.MembersOf(y));
    EXPECT_EQ(ReadPackage(s.dir() / "out" / "MENDED_other.odf"), s.MembersOf(z));
}

TEST(SaveJob, TwoRowsOfOneNameWriteOnePackageTheLaterWins) {
    JobScenario s;
    s.List(FileKind::Good, "formula.odf", "x");
    const std::string y = s.List(FileKind::Good, "formula.odf", "y");
    s.Repair();
    fs::create_directory(s.dir() / "out");
    ASSERT_EQ(s.Save(s.dir() / "out"), 1);
    EXPECT_EQ(ReadPackage(s.dir() / "out" / "MENDED_formula.odf"), s.MembersOf(y));
}

// A stored name holds at most 259 bytes of ISO-8859-1: a longer one is left out with a
// red line of its own, and everything else of the package is still saved.
TEST(SaveJob, MemberNameTooLongIsLoggedAndTheRestSaved) {
    JobScenario s;
    const std::string a = s.List(FileKind::Good, "a.odf");
    s.Repair();
    const fs::path folder = s.view.rows[0].folder;
    const std::string longest = std::string(100, 'd') + "/" + std::string(158, 'f');
    const std::string tooLong = std::string(100, 'd') + "/" + std::string(159, 'g');
    std::string accented;  // 201 bytes stored, 401 in UTF-8: short enough
    for (int i = 0; i < 100; ++i) {
        accented += "\xC3\xA9";
    }
    accented += "/" + accented;
    for (const std::string& name : {longest, tooLong, accented}) {
        fs::create_directories((folder / name).parent_path());
        WriteFile(folder / name, name.substr(0, 8));
    }
    s.view.media = false;
    fs::create_directory(s.dir() / "out");
    ASSERT_EQ(s.Save(s.dir() / "out"), 1);

    std::vector<LogLine> expected = SavedLines(a, 0);
    expected.insert(expected.begin() + 1,
                    LogLine{a + " " + tooLong + " is too long to be saved....\r\n", 0x0000FF});
    Append(expected, SaveEndLines());
    EXPECT_EQ(s.view.log, expected);

    const auto saved = ReadPackage(s.dir() / "out" / "MENDED_a.odf");
    ASSERT_TRUE(saved.has_value());
    auto wanted = s.MembersOf(a);
    wanted[longest] = longest.substr(0, 8);
    std::string stored = std::string(100, '\xE9');
    stored += "/" + stored;
    wanted[stored] = accented.substr(0, 8);
    EXPECT_EQ(*saved, wanted);
}

enum class WriteFault { OutputNameIsAFolder, DiskFullHalfWay, WorkingFolderGone };

const char* FaultName(WriteFault fault) {
    switch (fault) {
        case WriteFault::OutputNameIsAFolder:
            return "OutputNameIsAFolder";
        case WriteFault::DiskFullHalfWay:
            return "DiskFullHalfWay";
        case WriteFault::WorkingFolderGone:
            return "WorkingFolderGone";
    }
    return "?";
}

void PrintTo(WriteFault fault, std::ostream* os) {
    *os << FaultName(fault);
}

class FailedWrite : public ::testing::TestWithParam<WriteFault> {};

TEST_P(FailedWrite, IsReportedRedAndLeavesNoPartialPackage) {
    JobScenario s;
    const std::string a = s.List(FileKind::Good, "a.odf");
    const std::string b = s.List(FileKind::Good, "b.odf");
    s.Repair();
    const fs::path out = s.dir() / "out";
    fs::create_directory(out);
    const fs::path target = out / "MENDED_a.odf";
    s.view.media = false;
    s.params.windowSave = true;

    int result = 0;
    switch (GetParam()) {
        case WriteFault::OutputNameIsAFolder:
            fs::create_directory(target);
            result = s.Save(out);
            EXPECT_TRUE(fs::is_directory(target));
            break;
        case WriteFault::DiskFullHalfWay: {
            // An earlier package of that name survives a failed replacement.
            WriteFile(target, "earlier package");
            // Noise does not compress: the package cannot stay under the limit.
            std::string noise(300000, '\0');
            std::uint32_t x = 12345;
            for (char& c : noise) {
                x = x * 1103515245u + 12345u;
                c = static_cast<char>(x >> 24);
            }
            WriteFile(s.view.rows[0].folder / "noise.bin", noise);
            FileSizeLimit limit(64 * 1024);
            result = s.Save(out);
            EXPECT_EQ(ReadFile(target), "earlier package");
            break;
        }
        case WriteFault::WorkingFolderGone:
            fs::remove_all(s.view.rows[0].folder);
            result = s.Save(out);
            EXPECT_FALSE(fs::exists(target));
            break;
    }
    EXPECT_EQ(result, 1);
    std::vector<LogLine> expected = SaveFailedLines(a);
    Append(expected, SavedLines(b, 0));
    Append(expected, SaveEndLines());
    EXPECT_EQ(s.view.log, expected);
    EXPECT_EQ(ReadPackage(out / "MENDED_b.odf"), s.MembersOf(b));
    // No half-written file under any name.
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(out)) {
        names.insert(entry.path().filename().string());
    }
    const std::set<std::string> expectedNames =
        GetParam() == WriteFault::WorkingFolderGone
            ? std::set<std::string>{"MENDED_b.odf"}
            : std::set<std::string>{"MENDED_a.odf", "MENDED_b.odf"};
    EXPECT_EQ(names, expectedNames);
    // The window's notice keeps its words and says below them what failed.
    ASSERT_EQ(s.view.notices.size(), 1u);
    EXPECT_TRUE(s.view.notices[0].ends_with("</a><br>1 saved<br>1 failed: " + a))
        << s.view.notices[0];
}

INSTANTIATE_TEST_SUITE_P(Faults, FailedWrite,
                         ::testing::Values(WriteFault::OutputNameIsAFolder,
                                           WriteFault::DiskFullHalfWay,
                                           WriteFault::WorkingFolderGone),
                         [](const auto& test) { return std::string(FaultName(test.param)); });

// The window keeps both packages of two files of one name: the later one gets a
// numbered name that no row of the pass has taken, with its own media folder, and a red
// line naming both files says so.
TEST(SaveJob, WindowKeepsBothPackagesOfOneNameUnderNumberedNames) {
    JobScenario s;
    s.params.windowSave = true;
    const std::string x = s.List(FileKind::Good, "f.odf", "x");
    const std::string two = s.List(FileKind::Good, "f (2).odf", "x");
    const std::string y = s.List(FileKind::WithPictures, "f.odf", "y");
    s.Repair();
    const fs::path out = s.dir() / "out";
    fs::create_directory(out);
    ASSERT_EQ(s.Save(out), 1);

    EXPECT_EQ(ReadPackage(out / "MENDED_f.odf"), s.MembersOf(x));
    EXPECT_EQ(ReadPackage(out / "MENDED_f (2).odf"), s.MembersOf(two));
    EXPECT_EQ(ReadPackage(out / "MENDED_f (3).odf"), s.MembersOf(y));
    EXPECT_TRUE(fs::is_regular_file(out / "f (3).odf_MediaContent" / "thumbnail.png"));
    EXPECT_FALSE(fs::exists(out / "f.odf_MediaContent"));

    std::vector<LogLine> expected = SavedLines(x, 2);
    Append(expected, SavedLines(two, 2));
    std::vector<LogLine> third = SavedLines(y, 1);
    third.insert(third.begin() + 1,
                 LogLine{y + " has the same name as " + x +
                             ", so its rebuilt package is saved as MENDED_f (3).odf....\r\n",
                         0x0000FF});
    Append(expected, third);
    Append(expected, SaveEndLines());
    EXPECT_EQ(s.view.log, expected);
    ASSERT_EQ(s.view.notices.size(), 1u);
    EXPECT_TRUE(s.view.notices[0].ends_with(
        "</a><br>3 saved<br>1 saved under another name: MENDED_f (3).odf"))
        << s.view.notices[0];
}

// Below the notice's words the window counts what came back of each saved formula.
TEST(SaveJob, WindowNoticeCountsSavedFormulasByWhereTheyCameFrom) {
    JobScenario s;
    s.params.windowSave = true;
    for (const char* name : {"a.odf", "b.odf", "c.odf", "d.odf", "e.odf"}) {
        s.List(FileKind::Good, name);
    }
    s.Repair();
    s.view.rows[1].formula = FormulaSource::kPartial;
    s.view.rows[2].formula = FormulaSource::kDefault;
    s.view.rows[3].formula = FormulaSource::kDefault;
    s.view.media = false;
    fs::create_directory(s.dir() / "out");
    ASSERT_EQ(s.Save(s.dir() / "out"), 1);
    ASSERT_EQ(s.view.notices.size(), 1u);
    EXPECT_TRUE(s.view.notices[0].ends_with(
        "</a><br>5 saved; 1 with part of its formula, 2 with an empty formula"))
        << s.view.notices[0];
}

// A media folder that cannot be had, or stale pictures of an earlier save, never give
// "Media extration is done": what happened is said, in red when pictures are missing.
enum class MediaFault { FileInTheWay, StaleFolderButNoPictures };

const char* MediaFaultName(MediaFault fault) {
    return fault == MediaFault::FileInTheWay ? "FileInTheWay" : "StaleFolderButNoPictures";
}

class MediaOutcome : public ::testing::TestWithParam<MediaFault> {};

TEST_P(MediaOutcome, IsReportedAsItIs) {
    JobScenario s;
    s.params.windowSave = true;
    const bool fileInTheWay = GetParam() == MediaFault::FileInTheWay;
    const std::string a = s.List(fileInTheWay ? FileKind::WithPictures : FileKind::Good, "a.odf");
    s.Repair();
    const fs::path out = s.dir() / "out";
    const fs::path media = out / "a.odf_MediaContent";
    if (fileInTheWay) {
        fs::create_directory(out);
        WriteFile(media, "a file of the media folder's name");
    } else {
        fs::create_directories(media);
        WriteFile(media / "old.png", "from an earlier save");
    }
    ASSERT_EQ(s.Save(out), 1);

    std::vector<LogLine> expected = SavedLines(a, fileInTheWay ? 0 : 2);
    if (fileInTheWay) {
        expected.insert(expected.begin() + 1,
                        LogLine{a + " media content could not be extracted: " + media.string() +
                                    ": " + std::strerror(ENOTDIR) + "....\r\n",
                                0x0000FF});
        EXPECT_EQ(ReadFile(media), "a file of the media folder's name");
    }
    Append(expected, SaveEndLines());
    EXPECT_EQ(s.view.log, expected);
    EXPECT_EQ(ReadPackage(out / "MENDED_a.odf"), s.MembersOf(a));
    ASSERT_EQ(s.view.notices.size(), 1u);
    EXPECT_TRUE(s.view.notices[0].ends_with(
        fileInTheWay ? "</a><br>1 saved<br>1 without all of their pictures: " + a
                     : std::string("</a><br>1 saved")))
        << s.view.notices[0];
}

INSTANTIATE_TEST_SUITE_P(Faults, MediaOutcome,
                         ::testing::Values(MediaFault::FileInTheWay,
                                           MediaFault::StaleFolderButNoPictures),
                         [](const auto& test) { return std::string(MediaFaultName(test.param)); });

// A name of 255 bytes is repaired and saved: the package and its media folder lose the
// end of the name's stem, never half a character, and keep ".odf"; the log and the
// notice give the name it was saved under.
TEST(SaveJob, LongestFileNameIsSavedUnderAShortenedName) {
    JobScenario s;
    s.params.windowSave = true;
    std::string name = "a";
    for (int i = 0; i < 125; ++i) {
        name += "\xC3\xA9";  // é
    }
    name += ".odf";
    ASSERT_EQ(name.size(), kMaxFileNameBytes);
    const std::string a = s.List(FileKind::WithPictures, name);
    s.Repair();
    const fs::path out = s.dir() / "out";
    fs::create_directory(out);
    ASSERT_EQ(s.Save(out), 1);

    // 255 - "MENDED_" - ".odf" leaves 244 bytes: "a" and 121 whole characters.
    std::string stem = "a";
    for (int i = 0; i < 121; ++i) {
        stem += "\xC3\xA9";
    }
    const std::string package = "MENDED_" + stem + ".odf";
    std::string mediaStem = "a";  // 255 - ".odf_MediaContent" leaves 238 bytes
    for (int i = 0; i < 118; ++i) {
        mediaStem += "\xC3\xA9";
    }
    const std::string media = mediaStem + ".odf_MediaContent";
    EXPECT_EQ(SavedNamesOf(name).package, package);
    EXPECT_EQ(SavedNamesOf(name).media, media);
    EXPECT_EQ(ReadPackage(out / package), s.MembersOf(a));
    EXPECT_TRUE(fs::is_regular_file(out / media / "thumbnail.png"));

    std::vector<LogLine> expected = SavedLines(a, 1);
    expected.insert(expected.begin() + 1,
                    LogLine{a +
                                " has a name too long to be saved whole: its rebuilt package is "
                                "saved as " +
                                package + ", its pictures into " + media + "....\r\n",
                            0x000000});
    Append(expected, SaveEndLines());
    EXPECT_EQ(s.view.log, expected);
    ASSERT_EQ(s.view.notices.size(), 1u);
    // The notice shows the beginning and the end of a name that long, at whole characters.
    std::string headChars, tailChars;
    for (int i = 0; i < 10; ++i) {
        headChars += "\xC3\xA9";
    }
    for (int i = 0; i < 12; ++i) {
        tailChars += "\xC3\xA9";
    }
    const std::string shown = "MENDED_a" + headChars + "..." + tailChars + ".odf";
    EXPECT_TRUE(s.view.notices[0].ends_with("<br>1 saved under another name: " + shown))
        << s.view.notices[0];
}

TEST(SavedNames, NumberGoesBeforeTheExtensionAndNamesWithoutOneKeepTheirEnd) {
    EXPECT_EQ(SavedNamesOf("a.odf", 2).package, "MENDED_a (2).odf");
    EXPECT_EQ(SavedNamesOf("a.odf", 2).media, "a (2).odf_MediaContent");
    EXPECT_EQ(SavedNamesOf(".odf").package, "MENDED_.odf");
    EXPECT_EQ(SavedNamesOf("noextension", 3).package, "MENDED_noextension (3)");
    const SavedNames plain = SavedNamesOf(std::string(248, 'x') + ".odf");
    EXPECT_EQ(plain.package.size(), kMaxFileNameBytes);
    EXPECT_TRUE(plain.package.ends_with("x.odf"));
    EXPECT_TRUE(plain.packageShortened);
    EXPECT_FALSE(SavedNamesOf(std::string(244, 'x') + ".odf").packageShortened);
}

}  // namespace
}  // namespace qff::test
