/*
 * Tests of the console view, its progress line and the batch summary, driven with the same calls
 * the repair and save passes make. Capture gives each stream a temporary file, so a test hands the
 * view two of them for standard output and standard error, runs it, then reads both back as text.
 * Most tests call SetProgress(false) first so no progress line mixes into standard error. The
 * workspace test runs a real RepairJob through a subclass of the view that breaks the workspace as
 * soon as the first package is open.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "PackageFixture.h"
#include "cli/ConsoleView.h"
#include "cli/ProgressLine.h"
#include "jobs/JobParams.h"
#include "jobs/RepairJob.h"
#include "support/TestFiles.h"

namespace qff::test {
namespace {

// Captures what the view writes to a stream.
class Capture {
  public:
    // std::tmpfile opens the file for both writing and reading and deletes it when closed, so the
    // view writes through the same handle that Text reads back.
    Capture() : file_(std::tmpfile()) {}
    ~Capture() { std::fclose(file_); }
    std::FILE* file() { return file_; }
    // Flushes first so buffered output reaches the file, then rewinds and reads every byte to EOF;
    // the position ends at the end, so later writes append and a second call returns the whole
    // text again.
    std::string Text() {
        std::fflush(file_);
        std::string text;
        std::rewind(file_);
        for (int c; (c = std::fgetc(file_)) != EOF;) {
            text += static_cast<char>(c);
        }
        return text;
    }

  private:
    std::FILE* file_;
};

// Each "\r\n" becomes "\n"; with colour on, only green and red lines are wrapped in ANSI escapes,
// and black lines stay plain in both cases.
TEST(ConsoleView, LogLinesColouredOnlyWhenAsked) {
    struct Case {
        bool colour;
        std::string expected;
    };
    // ESC[32m is green and ESC[31m is red; ESC[0m resets, placed before the newline so the next
    // line starts uncoloured.
    const std::string colouredGreen = "\033[32m/a.odf  Repaired....\033[0m\n";
    const std::string colouredRed = "\033[31m/b.odf not Repaired....\033[0m\n";
    for (const Case& c :
         {Case{false, "/a.odf file is open....\n/a.odf  Repaired....\n/b.odf not Repaired....\n"},
          Case{true, "/a.odf file is open....\n" + colouredGreen + colouredRed}}) {
        Capture out;
        Capture err;
        ConsoleView view({"/a.odf"}, "/out", true, out.file(), err.file());
        view.SetColour(c.colour);
        view.SetProgress(false);
        view.AppendLogLine("/a.odf file is open....\r\n", kLogBlack);
        view.AppendLogLine("/a.odf  Repaired....\r\n", kLogGreen);
        view.AppendLogLine("/b.odf not Repaired....\r\n", kLogRed);
        EXPECT_EQ(out.Text(), c.expected);
        EXPECT_EQ(err.Text(), "");
    }
}

// PlainText turns <br> into a newline, drops tags but keeps a link's text, and decodes known
// entities: "/o&<>p/&lt;x" loses the "<>" tag and gives "/o&p/<x", while an unknown entity is kept
// as written.
TEST(ConsoleView, NoticesArePlainTextOnStandardError) {
    const struct {
        std::string markup;
        std::string plain;
    } cases[] = {
        {"Please select a valid folder path.", "Please select a valid folder path."},
        {"File(s) saving process has been completed.Saved file(s) location is:<br><a "
         "href='file:///o%26p/%3Cx'>/o&<>p/&lt;x</a>",
         "File(s) saving process has been completed.Saved file(s) location is:\n/o&p/<x"},
        {"a &unknown; b", "a &unknown; b"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ConsoleView::PlainText(c.markup), c.plain);
    }
    Capture out;
    Capture err;
    ConsoleView view({}, "/out", true, out.file(), err.file());
    view.SetProgress(false);
    // Notices are answered without a person: information gets OK, and each message is written to
    // standard error behind the program's prefix.
    EXPECT_EQ(view.ShowAppMessage("File is in use<br>by another program", kMbIconInformation),
              kIdOk);
    // Nobody can answer a question in a batch run: it is never confirmed.
    EXPECT_EQ(view.ShowAppMessage("Are you sure?", kMbYesNo | kMbIconQuestion), kIdNo);
    EXPECT_EQ(err.Text(),
              "quillmark-fix: File is in use\nby another program\nquillmark-fix: Are you sure?\n");
    EXPECT_EQ(out.Text(), "");
}

TEST(ProgressLine, CountsFilesAndExtrapolatesTheEnd) {
    Capture err;
    ProgressLine line(err.file());
    line.Begin("Repairing", 4);
    // A fixed starting instant keeps the estimate reproducible from run to run.
    const auto t0 = std::chrono::system_clock::from_time_t(1'800'000'000);
    EXPECT_EQ(line.Text(0, 0.0, t0), "");  // no progress yet, no estimate
    // Started at the first progress: 1 of 4 files after 0 s ends now; after 10 more
    // seconds at 2 of 4, the end is 20 s after the start.
    const std::string first = line.Text(1, 0.0, t0);
    EXPECT_EQ(first.rfind("Repairing 1/4 files  25.00% complete. Estimated completion: ", 0), 0u)
        << first;
    // The second argument counts as part of a file: (2 + 0.5) / 4 = 0.625, shown as 62.50%, and 10
    // s elapsed over 0.625 gives 16 s in all.
    const std::string later = line.Text(2, 0.5, t0 + std::chrono::seconds(10));
    EXPECT_NE(later.find("2/4 files  62.50% complete."), std::string::npos) << later;
    std::time_t end = 1'800'000'000 + 16;  // 10 s / 0.625
    std::tm local{};
    // The expected clock goes through the same local time zone and %X locale format, so the test
    // passes in any zone.
    localtime_r(&end, &local);
    char clock[32];
    std::strftime(clock, sizeof clock, "%X", &local);
    EXPECT_NE(later.find(std::string("Estimated completion: ") + clock), std::string::npos)
        << later;
}

// In a batch of a thousand files a bare "No such file or directory" helps nobody.
TEST(ConsoleView, NoticesNameTheFileThePassWorksOn) {
    Capture out;
    Capture err;
    // The "&" in the second name checks that names reach notices as written, not read as markup.
    ConsoleView view({"/in/a.odf", "/in/b&c.odf"}, "/out", true, out.file(), err.file());
    view.SetProgress(false);
    // BeginFile sets the file a notice names and SetTotalPosition closes it, so the notices before
    // the first file and between files carry no name.
    view.SetTotalRange(2);
    view.ShowAppMessage("before any file", kMbIconInformation);
    view.BeginFile(0);
    view.ShowAppMessage("No such file or directory", kMbIconInformation);
    view.SetTotalPosition(1);
    view.ShowAppMessage("between files", kMbIconInformation);
    view.BeginFile(1);
    view.ShowAppMessage("Permission denied", kMbIconInformation);
    view.SetTotalPosition(2);
    view.ShowViewMessage("Saved file(s) location is:<br>/out", kMbIconInformation);
    EXPECT_EQ(err.Text(),
              "quillmark-fix: before any file\n"
              "quillmark-fix: /in/a.odf: No such file or directory\n"
              "quillmark-fix: between files\n"
              "quillmark-fix: /in/b&c.odf: Permission denied\n"
              "quillmark-fix: Saved file(s) location is:\n/out\n");
}

// A workspace that fails in mid-pass is no fault of the file in hand: the notice names
// the workspace root.
TEST(ConsoleView, WorkspaceFailureInMidPassNamesTheWorkspace) {
    // Replaces the workspace's folder by a file once the first package is open.
    class BreakingView : public ConsoleView {
      public:
        using ConsoleView::ConsoleView;
        // Set after construction and before the job runs, since the override reads it while the
        // pass is in progress.
        std::filesystem::path base;
        void AppendLogLine(const std::string& text, ColorRef colour) override {
            ConsoleView::AppendLogLine(text, colour);
            // Fires just after the first package's open line, so the failure falls in the middle
            // of the pass, not before it.
            if (text.ends_with("a.odf file is open....\r\n")) {
                std::filesystem::remove_all(base);
                WriteFile(base, "no longer a folder");
            }
        }
    };
    TempDir dir;
    const std::filesystem::path a = dir / "a.odf";
    WriteFile(a, BuildPackage(FormulaMembers("x", false)));
    Capture out;
    Capture err;
    BreakingView view({a.string()}, "/out", true, out.file(), err.file());
    view.SetProgress(false);
    view.base = dir / "work";
    std::filesystem::create_directory(view.base);
    JobFlag running{0};
    // The workspace root lies under base; once base is a plain file, anything made under it fails
    // with ENOTDIR.
    const JobParams params{&view, &running, view.base / "VivUvud"};
    RepairJob repair(params, view.Request());
    repair.Start();
    repair.Run();
    EXPECT_EQ(err.Text(), "quillmark-fix: " + params.workspaceRoot.string() + ": " +
                              std::strerror(ENOTDIR) + "\n");
    EXPECT_NE(out.Text().find(a.string() + " extraction of file failed....\n"), std::string::npos)
        << out.Text();
}

// The save pass's verdict on each file reaches the summary: written whole, failed, or
// never tried because the file was not repaired.
TEST(ConsoleView, SummaryFollowsTheSavePassVerdicts) {
    Capture out;
    Capture err;
    // The folder ends in a slash, yet the expected output path below has a single one.
    ConsoleView view({"/in/a.odf", "/in/b.odf", "/in/c.odf"}, "/out/", true, out.file(),
                     err.file());
    view.SetProgress(false);
    // Only a and b report an outcome, so the formula counts are 1 own and 1 default, and c adds to
    // neither.
    view.ReportRepairOutcome(0, ExtractSummary{4, 0, FormulaSource::kOwn});
    view.ReportRepairOutcome(1, ExtractSummary{0, 2, FormulaSource::kDefault});
    view.SetTotalRange(3);
    view.BeginFile(0);
    // Another file's line, or the right line in black, is no verdict on this one.
    view.AppendLogLine("/in/b.odf saving of file done....\r\n", kLogGreen);
    view.AppendLogLine("/in/a.odf saving of file done....\r\n", kLogBlack);
    view.AppendLogLine("/in/a.odf saving of file done....\r\n", kLogGreen);
    view.SetTotalPosition(1);
    view.BeginFile(1);
    view.AppendLogLine("/in/b.odf saving of file failed....\r\n", kLogRed);
    view.SetTotalPosition(2);
    view.BeginFile(2);
    view.AppendLogLine("/in/c.odf cannot be saved,as it is not Repaired.\r\n", kLogRed);
    view.SetTotalPosition(3);

    // With false, c, which never got a save verdict, counts as failed rather than stopped.
    const BatchSummary summary = view.Summary(false);
    ASSERT_EQ(summary.files().size(), 3u);
    EXPECT_TRUE(summary.files()[0].saved);
    EXPECT_EQ(summary.files()[0].output, "/out/MENDED_a.odf");
    EXPECT_FALSE(summary.files()[1].saved);
    EXPECT_FALSE(summary.files()[1].stopped);
    EXPECT_FALSE(summary.files()[2].extract.has_value());
    EXPECT_EQ(summary.Line(),
              "3 files: 1 repaired and saved, 2 failed; formula: 1 own, 0 partly recovered, 1 "
              "built-in default");
}

TEST(BatchSummary, JsonStringsKeepEveryNameReadable) {
    const struct {
        std::string text;
        std::string json;
    } cases[] = {
        {"/in/a.odf", "\"/in/a.odf\""},
        {"say \"hi\"\\", "\"say \\\"hi\\\"\\\\\""},
        {"tab\tnew\nline\x7f", "\"tab\\u0009new\\u000aline\\u007f\""},
        {"caf\xc3\xa9 \xe2\x88\x91 \xf0\x9d\x91\xa5",
         "\"caf\xc3\xa9 \xe2\x88\x91 \xf0\x9d\x91\xa5\""},
        // Latin-1 bytes, a cut sequence, an overlong form and a surrogate are no UTF-8.
        {"caf\xe9", "\"caf\\ufffd\""},
        {"x\xe2\x88", "\"x\\ufffd\\ufffd\""},
        {"\xc0\xaf", "\"\\ufffd\\ufffd\""},
        {"\xed\xa0\x80", "\"\\ufffd\\ufffd\\ufffd\""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BatchSummary::JsonString(c.text), c.json) << c.text;
    }
}

}  // namespace
}  // namespace qff::test
