#pragma once

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <optional>

#include "cli/BatchSummary.h"
#include "cli/ProgressLine.h"
#include "jobs/JobView.h"
#include "jobs/PassRequest.h"

namespace qff {

// The view of quillmark-fix: the file list is the files of the command line, the
// activity log goes to standard output (green and red lines coloured when it is a
// terminal), notices go to standard error as plain text, and while a pass runs a
// progress line stands on standard error when that is a terminal. The window's
// buttons, hints and preview do not exist here; the calls that drive them do nothing.
//
// A notice raised while a pass works on a file (from the pass taking the file up
// until it moves the total bar on) concerns that file and names it, the way
// command-line tools do: "quillmark-fix: /in/a.odf: No such file or directory". The
// view also keeps what became of every file for the run's summary.
class ConsoleView : public JobView {
  public:
    struct Row {
        std::string text;
        int mark = 0;
        RowIcon icon = RowIcon::Listed;
        std::filesystem::path folder;
        // What the repair pass salvaged; unset when it could not read the package.
        std::optional<ExtractSummary> extract;
        // The save pass wrote the rebuilt package whole / reported it failed.
        bool saved = false;
        bool saveFailed = false;
        // A later row of the same file name saved over this row's package.
        bool replaced = false;
    };

    ConsoleView(std::vector<std::string> files, std::string destination, bool media, std::FILE* log,
                std::FILE* notices);

    // Whether log lines carry colour codes / a progress line is kept. Default: only
    // when the stream is a terminal (and NO_COLOR is not set, for colour).
    void SetColour(bool colour) { colour_ = colour; }
    void SetProgress(bool progress) { progress_ = progress; }

    const std::vector<Row>& rows() const { return rows_; }

    // The files of the command line with what the passes so far made of them, and the
    // save settings: what the next pass works from.
    PassRequest Request() const;

    // Notice text without its markup: "<br>" becomes a line break, tags are dropped
    // and the escapes of "<", ">", "&" and quotes are undone.
    static std::string PlainText(const std::string& markup);

    // The answer to a notice of the given style: nobody can answer a question here, so
    // Yes/No gets No and everything else OK. No pass asks one from a batch run.
    static int Answer(unsigned style) { return (style & kMbYesNo) ? kIdNo : kIdOk; }

    // What became of every row, with the rebuilt packages in the destination folder.
    // interrupted: the user stopped the run, so a row neither saved nor failed was
    // left undone.
    BatchSummary Summary(bool interrupted) const;

    // EngineHost
    void AppendLogLine(const std::string& text, ColorRef colour) override;
    int ShowAppMessage(const std::string& text, unsigned style) override;
    void ResetFileEstimate() override {}
    void SetFileRange(int upper) override;
    void SetFilePosition(int position) override;

    // JobView
    void BeginFile(int row) override;
    void SetRowMark(int row, int mark) override { rows_.at(row).mark = mark; }
    void SetRowIcon(int row, RowIcon icon) override { rows_.at(row).icon = icon; }
    void SetRowFolder(int row, const std::filesystem::path& folder) override {
        rows_.at(row).folder = folder;
    }
    void ReportRepairOutcome(int row, const ExtractSummary& summary) override {
        rows_.at(row).extract = summary;
    }
    void SetLogText(const std::string& text) override;
    void ShowHint(Hint hint) override;
    void ResetTotalEstimate() override {}
    void SetTotalRange(int upper) override;
    void SetTotalPosition(int position) override;
    void ShowProgressRow(Bar bar, bool show) override;
    void Relayout() override {}
    void ShowPreview(PreviewState) override {}
    void EnableButton(Button, bool) override {}
    void ShowButton(Button, bool) override {}
    void EnableSaveGroup(bool) override {}
    void SetFlag(Flag, bool) override {}
    int ShowViewMessage(const std::string& text, unsigned style) override;
    // "quillmark-fix: ROOT: text": the workspace failed, not the file in hand.
    int ShowWorkspaceMessage(const std::filesystem::path& root, const std::string& text,
                             unsigned style) override;

  private:
    void Write(std::FILE* stream, const std::string& text);
    // Writes one log line in its colour.
    void WriteLogLine(const std::string& text, ColorRef colour);
    // After the row current was saved: marks each earlier saved row of the same file
    // name as replaced, with a red line naming both.
    void ReportReplacedPackages(std::size_t current);
    void DrawProgress();

    std::vector<Row> rows_;
    std::string destination_;
    bool media_;
    std::FILE* log_;
    std::FILE* notices_;
    bool colour_;
    bool progress_;
    ProgressLine line_;
    bool passRunning_ = false;
    // The row a pass is working on, or -1 between files.
    int current_ = -1;
    std::string passTitle_;
    int done_ = 0;
    int fileRange_ = 0;
    int filePosition_ = 0;
};

}  // namespace qff
