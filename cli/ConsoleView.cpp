/*
 * Implements the command-line view. Rows made from the file list record what each pass reports
 * about its file. Log lines go to the log stream, in ANSI colour when enabled, and notices go to
 * the notice stream prefixed with the program name and, while a file is in hand, its path. A
 * progress line on the notice stream is cleared before every write and redrawn afterwards. A
 * save's verdict is recognised by matching the exact text and colour of its done or failed log
 * line, and Summary turns the resulting flags into per-file results.
 */
#include "cli/ConsoleView.h"

#include <unistd.h>

#include <cstdlib>

#include "jobs/JobTexts.h"
#include "jobs/NoticeMarkup.h"
#include "jobs/SavedNames.h"

namespace qff {

namespace {

// After the path of the package saved last, before the earlier one's.
const std::string kSameNameSaved =
    " has the same name, so its rebuilt package replaced the one saved for ";

bool IsTerminal(std::FILE* stream) {
    return ::isatty(::fileno(stream)) == 1;
}

// The window shows "\r\n" as one line break; a terminal wants "\n".
std::string TerminalLineEnds(const std::string& text) {
    // Only a '\r' directly followed by '\n' is dropped, so "a\r\nb\r" becomes "a\nb\r".
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            continue;
        }
        out += text[i];
    }
    return out;
}

}  // namespace

ConsoleView::ConsoleView(std::vector<std::string> files, std::string destination, bool media,
                         std::FILE* log, std::FILE* notices)
    : destination_(std::move(destination)),
      media_(media),
      log_(log),
      notices_(notices),
      colour_(IsTerminal(log) && std::getenv("NO_COLOR") == nullptr),
      progress_(IsTerminal(notices)),
      line_(notices) {
    // Row indices are the files' positions on the command line; JobView calls address rows by
    // these indices.
    for (std::string& file : files) {
        Row row;
        row.text = std::move(file);
        rows_.push_back(std::move(row));
    }
}

std::string ConsoleView::PlainText(const std::string& markup) {
    return markup::PlainText(markup);
}

void ConsoleView::Write(std::FILE* stream, const std::string& text) {
    // Clearing first keeps the text from being appended to the progress line. The flush makes the
    // text appear now rather than when the buffer fills.
    if (progress_) {
        line_.Clear();
    }
    std::fputs(text.c_str(), stream);
    std::fflush(stream);
}

void ConsoleView::BeginFile(int row) {
    current_ = row;
}

PassRequest ConsoleView::Request() const {
    PassRequest request;
    for (const Row& row : rows_) {
        // A row the repair pass has not summarised yet reports its formula as kOwn.
        request.rows.push_back(PassRow{row.text, row.folder, row.mark,
                                       row.extract ? row.extract->formula : FormulaSource::kOwn});
    }
    request.destination = destination_;
    request.media = media_;
    return request;
}

BatchSummary ConsoleView::Summary(bool interrupted) const {
    std::string dest = destination_;
    // This puts exactly one slash between the folder and the package name: "out" and "out/" both
    // give "out/".
    if (dest.empty() || dest.back() != '/') {
        dest += '/';
    }
    BatchSummary summary;
    for (const Row& row : rows_) {
        BatchSummary::File file;
        file.input = row.text;
        file.output = dest + SavedNamesOf(std::filesystem::path(row.text).filename()).package;
        file.extract = row.extract;
        // One saved package per output path: the last row that wrote it.
        file.saved = row.saved && !row.replaced;
        const bool failed =
            row.saveFailed || row.replaced || (!row.extract && row.icon != RowIcon::NotRepaired);
        file.stopped = !row.saved && !failed && (interrupted || row.icon == RowIcon::NotRepaired);
        summary.Add(std::move(file));
    }
    return summary;
}

void ConsoleView::AppendLogLine(const std::string& text, ColorRef colour) {
    WriteLogLine(text, colour);
    // The save pass's verdict on the file in hand.
    if (current_ >= 0) {
        Row& row = rows_[static_cast<std::size_t>(current_)];
        if (colour == kLogGreen && text == row.text + jobtext::kSavingDone + jobtext::kEol) {
            row.saved = true;
            ReportReplacedPackages(static_cast<std::size_t>(current_));
        } else if (colour == kLogRed && text == row.text + jobtext::kSavingFailed + jobtext::kEol) {
            row.saveFailed = true;
        }
    }
}

void ConsoleView::WriteLogLine(const std::string& text, ColorRef colour) {
    std::string line = TerminalLineEnds(text);
    // Black lines, empty lines and output without colour pass through unchanged. The trailing
    // newline is moved after the reset code, so the colour ends before the line break.
    if (colour_ && colour != kLogBlack && !line.empty()) {
        const bool eol = line.back() == '\n';
        if (eol) {
            line.pop_back();
        }
        // Green maps to 32 and amber to 33. Every other colour, in practice red, maps to 31.
        line = (colour == kLogGreen   ? "\033[32m"
                : colour == kLogAmber ? "\033[33m"
                                      : "\033[31m") +
               line + "\033[0m" + (eol ? "\n" : "");
    }
    Write(log_, line);
    // The progress line that Write cleared is drawn again below the new text.
    DrawProgress();
}

void ConsoleView::ReportReplacedPackages(std::size_t current) {
    // Both rows are named MENDED_ + the same file name in the one destination: the
    // package just written took the place of the earlier one.
    const std::string name = std::filesystem::path(rows_[current].text).filename().string();
    // Only earlier rows are checked, and only by file name, so "/a/x.odf" and "/b/x.odf" collide.
    // Rows already replaced are skipped. If three rows each save x.odf, the second save marks row
    // 0 and the third marks only row 1.
    for (std::size_t i = 0; i < current; ++i) {
        Row& earlier = rows_[i];
        if (earlier.saved && !earlier.replaced &&
            std::filesystem::path(earlier.text).filename().string() == name) {
            earlier.replaced = true;
            WriteLogLine(
                rows_[current].text + kSameNameSaved + earlier.text + "...." + jobtext::kEol,
                kLogRed);
        }
    }
}

int ConsoleView::ShowAppMessage(const std::string& text, unsigned style) {
    // Between files there is no row to name, so the notice reads "quillmark-fix: text".
    const std::string file =
        current_ >= 0 ? rows_[static_cast<std::size_t>(current_)].text + ": " : std::string();
    Write(notices_, "quillmark-fix: " + file + PlainText(text) + "\n");
    DrawProgress();
    return Answer(style);
}

int ConsoleView::ShowWorkspaceMessage(const std::filesystem::path& root, const std::string& text,
                                      unsigned style) {
    Write(notices_, "quillmark-fix: " + root.string() + ": " + PlainText(text) + "\n");
    DrawProgress();
    return (style & kMbYesNo) ? kIdNo : kIdOk;
}

int ConsoleView::ShowViewMessage(const std::string& text, unsigned style) {
    return ShowAppMessage(text, style);
}

void ConsoleView::SetLogText(const std::string& text) {
    // The batch log is the output stream: nothing to empty. Any text is shown.
    if (!text.empty()) {
        Write(log_, TerminalLineEnds(text) + "\n");
    }
}

void ConsoleView::ShowHint(Hint hint) {
    // Other hints leave the title of the previous pass in place.
    if (hint == Hint::Repairing) {
        passTitle_ = "Repairing";
    } else if (hint == Hint::Saving) {
        passTitle_ = "Saving";
    }
}

void ConsoleView::ShowProgressRow(Bar bar, bool show) {
    if (bar == Bar::Total) {
        passRunning_ = show;
        // Hiding the total bar ends the pass. Until a pass shows the bar again, DrawProgress draws
        // nothing.
        if (!show && progress_) {
            line_.Clear();
        }
    }
}

void ConsoleView::SetTotalRange(int upper) {
    // A new total range starts a pass with no file in hand and no file progress. The title comes
    // from the last ShowHint, so the hint must come first.
    current_ = -1;
    done_ = 0;
    fileRange_ = 0;
    filePosition_ = 0;
    line_.Begin(passTitle_, upper);
}

// Moving the total bar closes the file in hand, so file progress goes back to zero until
// SetFileRange.
void ConsoleView::SetTotalPosition(int position) {
    current_ = -1;
    done_ = position;
    fileRange_ = 0;
    filePosition_ = 0;
    DrawProgress();
}

void ConsoleView::SetFileRange(int upper) {
    fileRange_ = upper;
    filePosition_ = 0;
}

void ConsoleView::SetFilePosition(int position) {
    filePosition_ = position;
    DrawProgress();
}

void ConsoleView::DrawProgress() {
    if (!progress_ || !passRunning_) {
        return;
    }
    // The fraction of the current file: 30 of 120 gives 0.25. With no range set it is 0.
    const double current = fileRange_ > 0 ? static_cast<double>(filePosition_) / fileRange_ : 0.0;
    line_.Update(done_, current);
}

}  // namespace qff
