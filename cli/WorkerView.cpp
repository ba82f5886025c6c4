/*
 * Records a worker's calls on its view as closures to be run later on the real view. Row numbers
 * are turned into batch rows through global_ before each call is captured. A call goes to
 * rowCalls_ while a row is in hand and to loose_ otherwise. BeginFile on a new row hands over what
 * came before it, and EndPass hands over the rest along with the tail. Message calls answer at
 * once through ConsoleView::Answer, because the recorded call is only run afterwards.
 */
#include "cli/WorkerView.h"

#include <utility>

#include "cli/ConsoleView.h"

namespace qff {

PassRequest WorkerView::Share(const PassRequest& whole) const {
    PassRequest share = whole;
    share.rows.clear();
    for (const int row : global_) {
        // The share keeps the worker's own order. at() throws if a worker row lies beyond the
        // whole request.
        share.rows.push_back(whole.rows.at(static_cast<std::size_t>(row)));
    }
    return share;
}

void WorkerView::BeginPass() {
    opening_ = true;
    inRow_ = false;
    row_ = -1;
    rowCalls_.clear();
    loose_.clear();
}

void WorkerView::EndPass() {
    // A pass that took no row hands all its calls over as the head, with an empty tail.
    if (opening_) {
        handover_.PutHead(worker_, std::move(loose_));
        loose_.clear();
    } else {
        // The last row goes with its own calls; calls made after it ended stay in loose_ for the
        // tail.
        handover_.PutRow(Global(row_), std::move(rowCalls_));
    }
    handover_.PutTail(worker_, std::move(loose_));
}

void WorkerView::AppendLogLine(const std::string& text, ColorRef colour) {
    // The key joins a letter for the kind of call with the colour and the text, so identical lines
    // from several workers get one key.
    Record("L" + std::to_string(colour) + text,
           [text, colour](JobView& v) { v.AppendLogLine(text, colour); });
}

int WorkerView::ShowAppMessage(const std::string& text, unsigned style) {
    Record("A" + text, [text, style](JobView& v) { v.ShowAppMessage(text, style); });
    return ConsoleView::Answer(style);
}

void WorkerView::BeginFile(int row) {
    // Calls for the row in hand keep collecting into it rather than restarting it.
    if (!inRow_ || row != row_) {
        StartRow(row);
    }
}

void WorkerView::SetRowMark(int row, int mark) {
    const int g = Global(row);
    Record({}, [g, mark](JobView& v) { v.SetRowMark(g, mark); });
}

void WorkerView::SetRowIcon(int row, RowIcon icon) {
    const int g = Global(row);
    Record({}, [g, icon](JobView& v) { v.SetRowIcon(g, icon); });
}

void WorkerView::SetRowFolder(int row, const std::filesystem::path& folder) {
    const int g = Global(row);
    Record({}, [g, folder](JobView& v) { v.SetRowFolder(g, folder); });
}

void WorkerView::ReportRepairOutcome(int row, const ExtractSummary& summary) {
    const int g = Global(row);
    Record({}, [g, summary](JobView& v) { v.ReportRepairOutcome(g, summary); });
}

void WorkerView::SetLogText(const std::string& text) {
    // Only a non-empty text is keyed; clearing the text prints nothing.
    Record(text.empty() ? std::string() : "T" + text, [text](JobView& v) { v.SetLogText(text); });
}

void WorkerView::ShowHint(Hint hint) {
    Record({}, [hint](JobView& v) { v.ShowHint(hint); });
}

void WorkerView::ResetTotalEstimate() {
    Record({}, [](JobView& v) { v.ResetTotalEstimate(); });
}

void WorkerView::SetTotalRange(int upper) {
    // The worker's full row count becomes the batch total. With 3 rows in a batch of 10, an upper
    // of 3 sets the range to 10; other values pass unchanged.
    const int upperOfBatch = upper == RowCount() ? Total() : upper;
    Record({}, [upperOfBatch](JobView& v) { v.SetTotalRange(upperOfBatch); });
}

void WorkerView::SetTotalPosition(int position) {
    // Moving the bar on ends the row in hand; the printing side moves the real bar
    // as it prints the rows in order.
    if (inRow_) {
        // The call is dropped, and every call until the next row goes to loose_.
        inRow_ = false;
        return;
    }
    // Same mapping as SetTotalRange: the worker's row count stands for the batch total.
    const int positionOfBatch = position == RowCount() ? Total() : position;
    Record({}, [positionOfBatch](JobView& v) { v.SetTotalPosition(positionOfBatch); });
}

void WorkerView::ShowProgressRow(Bar bar, bool show) {
    Record({}, [bar, show](JobView& v) { v.ShowProgressRow(bar, show); });
}

void WorkerView::Relayout() {
    Record({}, [](JobView& v) { v.Relayout(); });
}

void WorkerView::ShowPreview(PreviewState state) {
    Record({}, [state](JobView& v) { v.ShowPreview(state); });
}

void WorkerView::EnableButton(Button button, bool enable) {
    Record({}, [button, enable](JobView& v) { v.EnableButton(button, enable); });
}

void WorkerView::ShowButton(Button button, bool show) {
    Record({}, [button, show](JobView& v) { v.ShowButton(button, show); });
}

void WorkerView::EnableSaveGroup(bool enable) {
    Record({}, [enable](JobView& v) { v.EnableSaveGroup(enable); });
}

void WorkerView::SetFlag(Flag flag, bool value) {
    Record({}, [flag, value](JobView& v) { v.SetFlag(flag, value); });
}

int WorkerView::ShowViewMessage(const std::string& text, unsigned style) {
    Record("V" + text, [text, style](JobView& v) { v.ShowViewMessage(text, style); });
    return ConsoleView::Answer(style);
}

void WorkerView::Record(std::string key, std::function<void(JobView&)> run) {
    (inRow_ ? rowCalls_ : loose_).push_back(WorkerCall{std::move(key), std::move(run)});
}

void WorkerView::StartRow(int row) {
    // The first row ends the opening, so loose_ becomes the head. For later rows, calls made after
    // the previous row ended join that row before it is handed over.
    if (opening_) {
        handover_.PutHead(worker_, std::move(loose_));
        opening_ = false;
    } else {
        for (WorkerCall& call : loose_) {
            rowCalls_.push_back(std::move(call));
        }
        handover_.PutRow(Global(row_), std::move(rowCalls_));
    }
    loose_.clear();
    rowCalls_.clear();
    row_ = row;
    inRow_ = true;
}

}  // namespace qff
