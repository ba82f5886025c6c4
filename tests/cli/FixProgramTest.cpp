#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <optional>

#include "JobScenario.h"
#include "PackageFixture.h"
#include "RunFix.h"
#include "cli/ConsoleView.h"
#include "res/Version.h"

namespace qff::test {
namespace {

namespace fs = std::filesystem;

struct UsageCase {
    const char* name;
    std::vector<std::string> args;  // "OUT" stands for an existing folder, "FILE" for a file
    int status;
    const char* outText;    // found on standard output
    const char* errorText;  // found on standard error ("" for none); "FILE" as above
    bool tryHelp;           // a wrong argument: one line and the pointer to --help
};

void PrintTo(const UsageCase& c, std::ostream* os) {
    *os << c.name;
}

class FixUsage : public ::testing::TestWithParam<UsageCase> {};

TEST_P(FixUsage, ExitStatusAndMessages) {
    const UsageCase& c = GetParam();
    TempDir dir;
    fs::create_directory(dir.path() / "out");
    WriteFile(dir.path() / "file.odf", BuildPackage(FormulaMembers("x", false)));
    const auto substitute = [&](const std::string& text) {
        return text == "OUT"    ? (dir.path() / "out").string()
               : text == "FILE" ? (dir.path() / "file.odf").string()
                                : text;
    };
    std::vector<std::string> args;
    for (const std::string& arg : c.args) {
        args.push_back(substitute(arg));
    }
    const FixRun run = RunFix(args, dir.path());
    EXPECT_EQ(run.status, c.status);
    EXPECT_NE(run.out.find(c.outText), std::string::npos) << run.out;
    std::string error = c.errorText;
    if (const std::size_t file = error.find("FILE"); file != std::string::npos) {
        error.replace(file, 4, substitute("FILE"));
    }
    if (error.empty()) {
        EXPECT_EQ(run.err, "");
    } else {
        // One line naming the problem; the usage text only when asked for.
        EXPECT_EQ(run.err.rfind("quillmark-fix: " + error + "\n", 0), 0u) << run.err;
        EXPECT_EQ(run.err.find("Usage:"), std::string::npos) << run.err;
        EXPECT_EQ(run.err.substr(run.err.find('\n') + 1),
                  c.tryHelp ? "Try 'quillmark-fix --help'.\n" : "")
            << run.err;
    }
    // A refused command line repairs and writes nothing.
    EXPECT_TRUE(fs::is_empty(dir.path() / "out"));
}

// The GNU form: name and version, copyright, licence and warranty, nothing else.
const std::string kVersionLine =
    std::string("quillmark-fix (Quillmark Formula Fixer) ") + version::kText + "\nCopyright (C) " +
    std::string(version::kReleaseDate, 4) +
    " Quillmark\n"
    "License GPLv3+: GNU GPL version 3 or later <https://gnu.org/licenses/gpl.html>.\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";
const char* const kUsage =
    "Usage: quillmark-fix [--no-media] [--summary-json FILE] [-j N] --out DIR FILE.odf...\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, FixUsage,
    ::testing::Values(
        UsageCase{"Help", {"--help"}, 0, kUsage, "", false},
        UsageCase{"ShortHelp", {"-h", "--out", "OUT", "FILE"}, 0, kUsage, "", false},
        UsageCase{
            "Version", {"--version", "--out", "OUT", "FILE"}, 0, kVersionLine.c_str(), "", false},
        UsageCase{"Nothing", {}, 2, "", "no destination folder given (--out DIR)", true},
        UsageCase{"NoFiles", {"--out", "OUT"}, 2, "", "no files given", true},
        UsageCase{
            "NoDestination", {"FILE"}, 2, "", "no destination folder given (--out DIR)", true},
        UsageCase{"OutWithoutValue", {"FILE", "--out"}, 2, "", "--out needs a folder", true},
        UsageCase{"UnknownOption",
                  {"--fast", "--out", "OUT", "FILE"},
                  2,
                  "",
                  "unknown option --fast",
                  true},
        UsageCase{"NoWorkers",
                  {"-j", "0", "--out", "OUT", "FILE"},
                  2,
                  "",
                  "-j needs a number of workers from 1 to 256",
                  true},
        UsageCase{"WorkersNotANumber",
                  {"--jobs=2x", "--out", "OUT", "FILE"},
                  2,
                  "",
                  "-j needs a number of workers from 1 to 256",
                  true},
        UsageCase{"TooManyWorkers",
                  {"-j257", "--out", "OUT", "FILE"},
                  2,
                  "",
                  "-j needs a number of workers from 1 to 256",
                  true},
        UsageCase{"WorkersMissing",
                  {"--out", "OUT", "FILE", "-j"},
                  2,
                  "",
                  "-j needs a number of workers from 1 to 256",
                  true},
        UsageCase{"JsonWithoutValue",
                  {"--out", "OUT", "FILE", "--summary-json"},
                  2,
                  "",
                  "--summary-json needs a file",
                  true},
        UsageCase{"JsonCannotBeWritten",
                  {"--summary-json", "/nonexistent/qff/s.json", "--out", "OUT", "FILE"},
                  2,
                  "",
                  "/nonexistent/qff/s.json: No such file or directory",
                  false},
        UsageCase{"DestinationIsAFile",
                  {"--out", "FILE", "FILE"},
                  2,
                  "",
                  "FILE: Please select a valid folder path.",
                  false},
        UsageCase{"DestinationMissing",
                  {"--out", "/nonexistent/qff", "FILE"},
                  2,
                  "",
                  "/nonexistent/qff: Please select a valid folder path.",
                  false}),
    [](const auto& test) { return std::string(test.param.name); });

std::string Plain(const std::vector<LogLine>& lines) {
    std::string text;
    for (const LogLine& line : lines) {
        for (std::size_t i = 0; i < line.text.size(); ++i) {
            if (!(line.text[i] == '\r' && i + 1 < line.text.size() && line.text[i + 1] == '\n')) {
                text += line.text[i];
            }
        }
    }
    return text;
}

// The ways a package gets damaged that these runs cover; each leaves every member's
// local header and data in place.
std::string Damage(const std::string& package, int kind) {
    const std::size_t central = package.find("PK\1\2");
    switch (kind) {
        case 0:  // cut off where the central directory began
            return CutCentralDirectory(package);
        case 1:  // junk before the first header
            return std::string(777, '\x5A') + package;
        default: {  // central directory garbled
            std::string damaged = package;
            for (std::size_t i = central; i < damaged.size(); ++i) {
                damaged[i] = static_cast<char>(i * 37 + 11);
            }
            return damaged;
        }
    }
}

class FixRunTest : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::create_directory(dir.path() / "in");
        fs::create_directory(dir.path() / "out");
        fs::create_directory(dir.path() / "tmp");
        for (int kind = 0; kind < 3; ++kind) {
            const std::string path =
                (dir.path() / "in" / ("d" + std::to_string(kind) + ".odf")).string();
            members.push_back(FormulaMembers(path, kind != 1));
            WriteFile(path, Damage(BuildPackage(members.back()), kind));
            files.push_back(path);
        }
    }

    std::map<std::string, std::string> MapOf(int i) const {
        std::map<std::string, std::string> map;
        for (const Member& m : members[i]) {
            map[m.name] = ToString(m.data);
        }
        return map;
    }

    TempDir dir;
    std::vector<std::string> files;
    std::vector<std::vector<Member>> members;
};

TEST_F(FixRunTest, RepairsAndSavesInOrderWithTheWindowsLog) {
    const std::string missing = (dir.path() / "in" / "gone.odf").string();
    std::vector<std::string> args = {
        "--out", (dir.path() / "out").string(), files[0], missing, files[1], files[2]};
    const FixRun run = RunFix(args, dir.path() / "tmp");
    EXPECT_EQ(run.status, 1);  // gone.odf was not repaired

    std::vector<LogLine> log = RepairedLines(files[0]);
    Append(log, ExtractionFailedLines(missing));
    Append(log, RepairedLines(files[1]));
    Append(log, RepairedLines(files[2]));
    Append(log, RepairEndLines());
    Append(log, SavedLines(files[0], 1));
    Append(log, NotRepairedSaveLines(missing));
    Append(log, SavedLines(files[1], 2));
    Append(log, SavedLines(files[2], 1));
    Append(log, SaveEndLines());
    EXPECT_EQ(run.out, Plain(log));

    for (int i = 0; i < 3; ++i) {
        const std::string name = "d" + std::to_string(i) + ".odf";
        EXPECT_EQ(ReadPackage(dir.path() / "out" / ("MENDED_" + name)), MapOf(i)) << name;
        const fs::path media = dir.path() / "out" / (name + "_MediaContent");
        if (i == 1) {
            EXPECT_FALSE(fs::exists(media));
        } else {
            EXPECT_EQ(ReadTree(media).size(), 2u) << name;
        }
    }
    EXPECT_FALSE(fs::exists(dir.path() / "out" / "MENDED_gone.odf"));
    // Notices go to standard error as plain text; no progress line off a terminal.
    // The notice names the file it concerns.
    EXPECT_NE(run.err.find("quillmark-fix: " + missing + ": No such file or directory\n"),
              std::string::npos)
        << run.err;
    EXPECT_NE(
        run.err.find("File(s) saving process has been completed.Saved file(s) location is:\n" +
                     (dir.path() / "out").string()),
        std::string::npos)
        << run.err;
    EXPECT_EQ(run.err.find('\r'), std::string::npos);
    EXPECT_EQ(run.out.find('\033'), std::string::npos);
    // The workspace is gone.
    EXPECT_TRUE(fs::is_empty(dir.path() / "tmp"));
}

TEST_F(FixRunTest, AllSavedWithoutMediaExitsZero) {
    std::vector<std::string> args = {"--no-media", "--out", (dir.path() / "out").string()};
    args.insert(args.end(), files.begin(), files.end());
    const FixRun run = RunFix(args, dir.path() / "tmp");
    EXPECT_EQ(run.status, 0) << run.err;
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.path() / "out")) {
        names.insert(entry.path().filename().string());
    }
    EXPECT_EQ(names, (std::set<std::string>{"MENDED_d0.odf", "MENDED_d1.odf", "MENDED_d2.odf"}));
    EXPECT_EQ(run.out.find("Media"), std::string::npos);
    EXPECT_TRUE(fs::is_empty(dir.path() / "tmp"));
}

TEST_F(FixRunTest, RelativePathsAreListedAsFullPaths) {
    const std::string command = "cd " + ShellQuote((dir.path() / "in").string()) +
                                " && TMPDIR=" + ShellQuote((dir.path() / "tmp").string()) + " " +
                                ShellQuote(QFF_FIX_PROGRAM) + " --no-media --out ../out d1.odf >" +
                                ShellQuote((dir.path() / "log").string());
    EXPECT_EQ(RunShell(command), 0);
    const std::string log = ReadFile(dir.path() / "log");
    EXPECT_EQ(log.rfind(files[1] + " file is open....\n", 0), 0u) << log;
    EXPECT_EQ(ReadPackage(dir.path() / "out" / "MENDED_d1.odf"), MapOf(1));
}

// The line of the JSON that describes one input (each file object stands on its own line).
std::string JsonLineOf(const std::string& json, const std::string& input) {
    const std::size_t at = json.find("{\"input\": \"" + input + "\"");
    if (at == std::string::npos) {
        return "";
    }
    return json.substr(at, json.find('\n', at) - at);
}

// The longest names a folder holds, in the rows where the working folder's position
// adds one and two digits: those files are repaired and saved under a shortened name
// (MENDED_ + 255 bytes cannot exist), which the log and the summary give, and every
// other file is saved as usual.
TEST(FixLongNames, LongestNamesInRowsOneAndTwelveAreSavedUnderShortenedNames) {
    TempDir dir;
    for (const char* sub : {"in", "out", "tmp"}) {
        fs::create_directory(dir.path() / sub);
    }
    const fs::path json = dir.path() / "summary.json";
    std::vector<std::string> args = {"--no-media", "--summary-json", json.string(), "--out",
                                     (dir.path() / "out").string()};
    const std::string package = BuildPackage(FormulaMembers("x", false));
    std::map<std::string, std::string> members;
    for (const Member& m : FormulaMembers("x", false)) {
        members[m.name] = ToString(m.data);
    }
    std::vector<std::string> paths;
    for (int row = 0; row < 13; ++row) {
        const std::string name = row == 1 || row == 12
                                     ? std::string(251, static_cast<char>('a' + row % 3)) + ".odf"
                                     : "f" + std::to_string(row) + ".odf";
        paths.push_back((dir.path() / "in" / name).string());
        WriteFile(paths.back(), package);
        args.push_back(paths.back());
    }
    const FixRun run = RunFix(args, dir.path() / "tmp");
    EXPECT_EQ(run.status, 0) << run.err;
    const std::string summary = ReadFile(json);
    for (int row = 0; row < 13; ++row) {
        SCOPED_TRACE(row);
        EXPECT_NE(run.out.find(paths[row] + "  Repaired....\n"), std::string::npos) << run.out;
        const bool longName = row == 1 || row == 12;
        const std::string name = fs::path(paths[row]).filename().string();
        const std::string saved =
            longName ? "MENDED_" + std::string(244, static_cast<char>('a' + row % 3)) + ".odf"
                     : "MENDED_" + name;
        EXPECT_EQ(ReadPackage(dir.path() / "out" / saved), members) << saved;
        EXPECT_EQ(run.out.find(paths[row] +
                               " has a name too long to be saved whole: its rebuilt package is "
                               "saved as " +
                               saved + "....\n") != std::string::npos,
                  longName);
        EXPECT_NE(JsonLineOf(summary, paths[row]).find((dir.path() / "out" / saved).string()),
                  std::string::npos)
            << JsonLineOf(summary, paths[row]);
    }
    EXPECT_EQ(run.out.find("saving of file failed"), std::string::npos) << run.out;
    EXPECT_TRUE(
        run.err.ends_with("13 files: 13 repaired and saved, 0 failed; formula: 13 own, "
                          "0 partly recovered, 0 built-in default\n"))
        << run.err;
    EXPECT_TRUE(fs::is_empty(dir.path() / "tmp"));
}

// Two inputs of one name share their rebuilt package's name: the later one replaces
// the earlier. The log says so, naming both, and only the later counts as saved.
TEST(FixSameName, TheReplacedPackageIsReportedAndNotCountedAsSaved) {
    TempDir dir;
    for (const char* sub : {"x", "y", "out", "tmp"}) {
        fs::create_directory(dir.path() / sub);
    }
    const std::string x = (dir.path() / "x" / "f.odf").string();
    const std::string y = (dir.path() / "y" / "f.odf").string();
    const std::string other = (dir.path() / "x" / "g.odf").string();
    WriteFile(x, BuildPackage(FormulaMembers("from x", false)));
    WriteFile(y, BuildPackage(FormulaMembers("from y", false)));
    WriteFile(other, BuildPackage(FormulaMembers("g", false)));
    const fs::path json = dir.path() / "summary.json";
    const FixRun run = RunFix({"--no-media", "--summary-json", json.string(), "--out",
                               (dir.path() / "out").string(), x, other, y},
                              dir.path() / "tmp");
    EXPECT_EQ(run.status, 1);
    const std::string red = y +
                            " has the same name, so its rebuilt package replaced the one saved "
                            "for " +
                            x + "....\n";
    const std::size_t at = run.out.find(red);
    ASSERT_NE(at, std::string::npos) << run.out;
    EXPECT_GT(at, run.out.find(y + " saving of file done....\n"));
    EXPECT_TRUE(
        run.err.ends_with("3 files: 2 repaired and saved, 1 failed; formula: 3 own, 0 "
                          "partly recovered, 0 built-in default\n"))
        << run.err;
    const std::string text = ReadFile(json);
    const std::string output = (dir.path() / "out" / "MENDED_f.odf").string();
    EXPECT_NE(JsonLineOf(text, x).find("\"output\": null, \"repaired\": true, \"saved\": false"),
              std::string::npos)
        << text;
    EXPECT_NE(JsonLineOf(text, y).find("\"output\": \"" + output +
                                       "\", \"repaired\": true, "
                                       "\"saved\": true"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("\"output\": \"" + output + "\""),
              text.rfind("\"output\": \"" + output + "\""))
        << "one saved package per output path";
}

TEST_F(FixRunTest, DotDotAfterALinkIsNotFoldedAway) {
    // in/link/.. is other/, not in/: folded as text, the name would lead to in/d1.odf,
    // another file of the same name.
    fs::create_directories(dir.path() / "other" / "inner");
    fs::create_directory_symlink(dir.path() / "other" / "inner", dir.path() / "in" / "link");
    fs::copy_file(files[0], dir.path() / "other" / "d1.odf");
    const std::string given = (dir.path() / "in" / "link" / ".." / "d1.odf").string();
    const FixRun run =
        RunFix({"--no-media", "--out", (dir.path() / "out").string(), given}, dir.path() / "tmp");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out.rfind(given + " file is open....\n", 0), 0u) << run.out;
    EXPECT_EQ(ReadPackage(dir.path() / "out" / "MENDED_d1.odf"), MapOf(0));
}

// Ctrl+C is the batch run's Stop: the file in hand is finished, every later file gets
// the stop lines, nothing is saved, and the workspace still goes; with one worker or
// several, each file's lines in the order given.
class FixInterrupt : public ::testing::TestWithParam<int> {};

TEST_P(FixInterrupt, StopsThePassSavesNothingAndWipesTheWorkspace) {
    TempDir dir;
    for (const char* sub : {"in", "out", "tmp"}) {
        fs::create_directory(dir.path() / sub);
    }
    std::vector<std::string> args = {QFF_FIX_PROGRAM, "-j", std::to_string(GetParam()), "--out",
                                     (dir.path() / "out").string()};
    constexpr std::size_t kFirst = 5;
    const std::string package = BuildPackage(FormulaMembers("x", true));
    for (int i = 0; i < 1500; ++i) {
        args.push_back((dir.path() / "in" / ("p" + std::to_string(i) + ".odf")).string());
        WriteFile(args.back(), package);
    }
    const fs::path log = dir.path() / "log";
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::setenv("TMPDIR", (dir.path() / "tmp").c_str(), 1);
        if (std::freopen(log.c_str(), "w", stdout) == nullptr ||
            std::freopen("/dev/null", "w", stderr) == nullptr) {
            ::_exit(99);
        }
        std::vector<char*> argv;
        for (std::string& arg : args) {
            argv.push_back(arg.data());
        }
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(98);
    }
    const std::string firstLine = args[kFirst] + " file is open....";
    for (int waited = 0; waited < 20000 && ReadFile(log).find(firstLine) == std::string::npos;
         ++waited) {
        ::usleep(500);
    }
    ::kill(child, SIGINT);
    int raw = 0;
    ASSERT_EQ(::waitpid(child, &raw, 0), child);
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), 1);

    const std::string text = ReadFile(log);
    const std::string last = args.back();
    EXPECT_NE(
        text.find(last + " file is not extracting as process has been stop by the user.... \n" +
                  last + " not Repaired....\n"),
        std::string::npos);
    EXPECT_TRUE(
        text.ends_with("Repairing process completed....\n" + std::string(64, '_') + "\n\n"));
    EXPECT_EQ(text.find("saving"), std::string::npos);
    EXPECT_TRUE(fs::is_empty(dir.path() / "out"));
    EXPECT_TRUE(fs::is_empty(dir.path() / "tmp"));
    // Every file's lines, whole and in order: all of them come after the star line
    // that closes the file before, and before the one that closes the file itself.
    std::size_t closed = 0;
    for (std::size_t i = kFirst; i < args.size(); ++i) {
        const std::string lead = args[i] + " ";
        const std::size_t first = text.find(lead);
        ASSERT_NE(first, std::string::npos) << args[i];
        EXPECT_GE(first, closed) << args[i];
        closed = text.find("\n*", text.rfind(lead));
        ASSERT_NE(closed, std::string::npos) << args[i];
    }
}

INSTANTIATE_TEST_SUITE_P(Workers, FixInterrupt, ::testing::Values(1, 3),
                         [](const auto& test) { return "j" + std::to_string(test.param); });

// One file of a batch and what the summary must say about it. A package whose
// content.xml is rebuilt from the part before its damage adds a row with "partial".
struct SummaryRow {
    const char* name;
    // The file's bytes; nothing for a file that does not exist.
    std::function<std::optional<std::string>()> bytes;
    bool saved;                   // repaired and saved
    const char* formula;          // "own", "partial", "default", or nullptr when not repaired
    int salvaged;                 // members written (when repaired)
    int leftOut;                  // members left out (when repaired)
    const char* proof = nullptr;  // "crc" or "stream" for an own formula
};

// A formula document whose file ends inside content.xml's deflate stream, after many
// complete tokens: the start of the formula comes back, the manifest is lost.
std::string CutInsideTheFormula() {
    std::string tokens;
    for (int i = 0; i < 200; ++i) {
        tokens += "<mn>" + std::to_string(i * 7919 % 10007) + "</mn><mo>+</mo>";
    }
    std::vector<Member> members = FormulaMembers("cut", false);
    members[1].data = ToBytes(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<math "
        "xmlns=\"http://www.w3.org/1998/Math/MathML\"><semantics><mrow>" +
        tokens + "<mn>1</mn></mrow></semantics></math>\n");
    const std::string bytes = BuildPackage(members);
    // The first "content.xml" is the name in the member's local header.
    const std::size_t header = bytes.find("content.xml") - 30;
    const auto le = [&bytes](std::size_t at, int count) {
        std::size_t value = 0;
        for (int i = count - 1; i >= 0; --i) {
            value =
                value * 256 + static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
        }
        return value;
    };
    const std::size_t data = header + 30 + le(header + 26, 2) + le(header + 28, 2);
    return bytes.substr(0, data + le(header + 18, 4) * 6 / 10);
}

std::vector<SummaryRow> SummaryRows() {
    const std::string good = BuildPackage(FormulaMembers("good", true));
    return {
        {"good.odf", [good] { return good; }, true, "own", 5, 0, "crc"},
        // Its central directory cut off: every member still found by its local header.
        {"damaged.odf", [] { return Damage(BuildPackage(FormulaMembers("d", false)), 0); }, true,
         "own", 3, 0, "crc"},
        // No local header anywhere: repaired with the built-in formula and nothing else.
        {"junk.odf", [] { return std::optional<std::string>(std::string(4096, '\x5A')); }, true,
         "default", 0, 0},
        {"missing.odf", [] { return std::optional<std::string>(); }, false, nullptr, 0, 0},
        // The mimetype, and content.xml rebuilt from the part before the cut (it counts
        // as salvaged); the manifest was never reached, so no row left it out.
        {"partial.odf", [] { return std::optional<std::string>(CutInsideTheFormula()); }, true,
         "partial", 2, 0},
    };
}

TEST(FixSummary, LineAndJsonForEveryKindOfFile) {
    TempDir dir;
    for (const char* sub : {"in", "out", "tmp"}) {
        fs::create_directory(dir.path() / sub);
    }
    const std::vector<SummaryRow> rows = SummaryRows();
    const fs::path json = dir.path() / "summary.json";
    std::vector<std::string> args = {"--summary-json", json.string(), "--out",
                                     (dir.path() / "out").string()};
    int saved = 0;
    int failed = 0;
    std::map<std::string, int> formulas = {{"own", 0}, {"partial", 0}, {"default", 0}};
    for (const SummaryRow& row : rows) {
        const fs::path path = dir.path() / "in" / row.name;
        if (const std::optional<std::string> bytes = row.bytes()) {
            WriteFile(path, *bytes);
        }
        args.push_back(path.string());
        (row.saved ? saved : failed) += 1;
        if (row.formula != nullptr) {
            ++formulas[row.formula];
        }
    }
    const FixRun run = RunFix(args, dir.path() / "tmp");
    EXPECT_EQ(run.status, failed == 0 ? 0 : 1);

    // The summary line closes standard error, after the log and the notices.
    const std::string line = "quillmark-fix: " + std::to_string(rows.size()) +
                             " files: " + std::to_string(saved) + " repaired and saved, " +
                             std::to_string(failed) +
                             " failed; formula: " + std::to_string(formulas["own"]) + " own, " +
                             std::to_string(formulas["partial"]) + " partly recovered, " +
                             std::to_string(formulas["default"]) + " built-in default\n";
    EXPECT_TRUE(run.err.ends_with(line)) << run.err;
    EXPECT_EQ(run.out.find("quillmark-fix:"), std::string::npos);

    // Well-formed JSON, whatever a script reads it with.
    EXPECT_EQ(RunShell("python3 -m json.tool " + ShellQuote(json.string()) + " >/dev/null"), 0);
    const std::string text = ReadFile(json);
    for (const SummaryRow& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string input = (dir.path() / "in" / row.name).string();
        const std::string object = JsonLineOf(text, input);
        ASSERT_FALSE(object.empty()) << text;
        const std::string output =
            (dir.path() / "out" / ("MENDED_" + std::string(row.name))).string();
        std::string expected = "{\"input\": \"" + input + "\", \"output\": ";
        expected += row.saved ? "\"" + output + "\"" : std::string("null");
        if (row.formula != nullptr) {
            expected +=
                ", \"repaired\": true, \"saved\": " + std::string(row.saved ? "true" : "false") +
                ", \"stopped\": false, \"formula\": \"" + row.formula + "\", \"proof\": " +
                (row.proof != nullptr ? "\"" + std::string(row.proof) + "\""
                                      : std::string("null")) +
                ", \"salvaged\": " + std::to_string(row.salvaged) +
                ", \"left_out\": " + std::to_string(row.leftOut) + "}";
        } else {
            expected +=
                ", \"repaired\": false, \"saved\": false, \"stopped\": false, \"formula\": null, "
                "\"proof\": null, \"salvaged\": null, \"left_out\": null}";
        }
        EXPECT_EQ(object.substr(0, object.find_last_of('}') + 1), expected);
        EXPECT_EQ(fs::exists(output), row.saved);
    }
    EXPECT_NE(text.find("\"totals\": {\"files\": " + std::to_string(rows.size()) +
                        ", \"saved\": " + std::to_string(saved) +
                        ", \"failed\": " + std::to_string(failed) + ", \"stopped\": 0"),
              std::string::npos)
        << text;
}

// The summary is written at the end, never over a file of the run: a path that names
// an input, however it is spelled, or a folder is refused before anything is touched.
TEST(FixSummary, PathOfAnInputOrAFolderIsRefused) {
    TempDir dir;
    for (const char* sub : {"in", "out", "tmp"}) {
        fs::create_directory(dir.path() / sub);
    }
    const fs::path input = dir.path() / "in" / "f.odf";
    const std::string bytes = BuildPackage(FormulaMembers("x", false));
    WriteFile(input, bytes);
    fs::create_symlink(input, dir.path() / "link.json");
    fs::create_hard_link(input, dir.path() / "hard.json");
    struct Case {
        std::string json;
        std::string reason;
    };
    const std::string isInput =
        "the summary would overwrite " + input.string() + ", one of the files to repair";
    for (const Case& c :
         {Case{input.string(), isInput},
          Case{(dir.path() / "in" / "." / "f.odf").string(), isInput},
          Case{(dir.path() / "link.json").string(), isInput},
          Case{(dir.path() / "hard.json").string(), isInput},
          Case{(dir.path() / "in").string(), std::strerror(EISDIR)},
          Case{(dir.path() / "in" / "f.odf" / "s.json").string(), std::strerror(ENOTDIR)}}) {
        SCOPED_TRACE(c.json);
        const FixRun run = RunFix(
            {"--summary-json", c.json, "--out", (dir.path() / "out").string(), input.string()},
            dir.path() / "tmp");
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err, "quillmark-fix: " + c.json + ": " + c.reason + "\n");
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(ReadFile(input), bytes);
        EXPECT_TRUE(fs::is_empty(dir.path() / "out"));
        EXPECT_TRUE(fs::is_symlink(dir.path() / "link.json"));
    }
}

// Nor where the run writes: a rebuilt package, however it is spelled and whether or not
// an earlier run left it there, or a place in a media folder (unless --no-media).
TEST(FixSummary, PathOfAnOutputIsRefused) {
    TempDir dir;
    for (const char* sub : {"in", "out", "tmp"}) {
        fs::create_directory(dir.path() / sub);
    }
    const fs::path out = dir.path() / "out";
    const fs::path f = dir.path() / "in" / "f.odf";
    const fs::path g = dir.path() / "in" / "g.odf";
    const std::string bytes = BuildPackage(FormulaMembers("x", false));
    WriteFile(f, bytes);
    WriteFile(g, bytes);
    WriteFile(out / "MENDED_f.odf", "an earlier run's package");
    fs::create_directory(out / "f.odf_MediaContent");
    fs::create_directory_symlink(out, dir.path() / "outlink");
    struct Case {
        std::string json;
        std::string reason;
        bool media;
    };
    const std::string packageF = "the summary would overwrite " + (out / "MENDED_f.odf").string() +
                                 ", a package this run writes";
    const std::string mediaF = "the summary would go into " +
                               (out / "f.odf_MediaContent").string() +
                               ", a folder this run writes pictures into";
    for (const Case& c : {
             Case{(out / "MENDED_f.odf").string(), packageF, true},
             Case{(out / "." / "MENDED_f.odf").string(), packageF, false},
             Case{(dir.path() / "outlink" / "MENDED_f.odf").string(), packageF, true},
             Case{(out / "MENDED_g.odf").string(),
                  "the summary would overwrite " + (out / "MENDED_g.odf").string() +
                      ", a package this run writes",
                  true},
             Case{(out / "f.odf_MediaContent" / "s.json").string(), mediaF, true},
         }) {
        SCOPED_TRACE(c.json);
        std::vector<std::string> args = {"--summary-json", c.json,     "--out",
                                         out.string(),     f.string(), g.string()};
        if (!c.media) {
            args.insert(args.begin(), "--no-media");
        }
        const FixRun run = RunFix(args, dir.path() / "tmp");
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err, "quillmark-fix: " + c.json + ": " + c.reason + "\n");
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(ReadFile(out / "MENDED_f.odf"), "an earlier run's package");
        EXPECT_FALSE(fs::exists(out / "MENDED_g.odf"));
    }
    // Without pictures copied out, the media folder is no output of the run.
    const fs::path json = out / "f.odf_MediaContent" / "s.json";
    const FixRun run =
        RunFix({"--no-media", "--summary-json", json.string(), "--out", out.string(), f.string()},
               dir.path() / "tmp");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ReadFile(json).rfind("{", 0), 0u);
}

// Nothing is written before the end: a refused run leaves no empty summary behind, and
// an existing summary stays as it was until the new one replaces it whole.
TEST(FixSummary, WrittenWholeAtTheEndOnly) {
    TempDir dir;
    fs::create_directory(dir.path() / "out");
    const fs::path json = dir.path() / "summary.json";
    const fs::path good = dir.path() / "good.odf";
    WriteFile(good, BuildPackage(FormulaMembers("x", false)));
    FixRun run = RunFix({"--summary-json", json.string(), "--out",
                         (dir.path() / "missing").string(), good.string()},
                        dir.path());
    EXPECT_EQ(run.status, 2);
    EXPECT_FALSE(fs::exists(json));
    WriteFile(json, "the last run's summary");
    ::chmod(json.c_str(), 0640);
    run = RunFix(
        {"--summary-json", json.string(), "--out", (dir.path() / "out").string(), good.string()},
        dir.path());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ReadFile(json).rfind("{", 0), 0u);
    struct stat info {};
    ASSERT_EQ(::stat(json.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u) << "the replaced file's permissions are kept";
    EXPECT_EQ(RunShell("python3 -m json.tool " + ShellQuote(json.string()) + " >/dev/null"), 0);
}

// A summary that cannot be written is no success, even when every file was saved.
TEST(FixSummary, JsonThatCannotBeWrittenFailsTheRun) {
    TempDir dir;
    fs::create_directory(dir.path() / "out");
    const fs::path good = dir.path() / "good.odf";
    WriteFile(good, BuildPackage(FormulaMembers("x", false)));
    const FixRun run = RunFix(
        {"--summary-json", "/dev/full", "--out", (dir.path() / "out").string(), good.string()},
        dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(fs::exists(dir.path() / "out" / "MENDED_good.odf"));
    EXPECT_TRUE(run.err.ends_with("quillmark-fix: /dev/full: No space left on device\n"))
        << run.err;
}

// A stopped run says so: the files it never reached are not counted as failures.
TEST(FixSummary, StoppedFilesAreCountedApart) {
    // Interrupting needs a running program; the view's own bookkeeping is checked here
    // through the same calls the passes make.
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    ConsoleView view({"/in/a.odf", "/in/b.odf"}, "/out", true, out, err);
    view.SetProgress(false);
    EXPECT_EQ(view.Request().rows.at(0).path, "/in/a.odf");
    view.BeginFile(0);
    view.ReportRepairOutcome(0, ExtractSummary{3, 1, FormulaSource::kOwn});
    view.SetRowMark(0, 1);
    view.SetTotalPosition(1);
    view.BeginFile(1);
    view.SetRowIcon(1, JobView::RowIcon::NotRepaired);
    const BatchSummary summary = view.Summary(true);
    EXPECT_EQ(summary.Line(),
              "2 files: 0 repaired and saved, 0 failed, 2 stopped; formula: 1 own, 0 partly "
              "recovered, 0 built-in default");
    std::fclose(out);
    std::fclose(err);
}

}  // namespace
}  // namespace qff::test
