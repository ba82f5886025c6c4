/*
 * Carries the engine's view calls over to the thread that owns the view. A call made on that
 * thread drains the pending queue and then acts directly. A call from any other thread either
 * joins a mutex-guarded queue that one posted event drains, or runs through OnUi, which drains
 * first and then runs the work on the view's thread. Drain keeps the calls' order and only batches
 * log lines that sit next to each other.
 */
#include "view/ViewJobBridge.h"

#include <QThread>

#include "feedback/CallOnOwnThread.h"
#include "feedback/ShowAppMessage.h"
#include "view/COrvantaView.h"
#include "view/EngineQtSeam.h"

namespace qff {

namespace {

// Picks the path for each call: direct when the caller already runs on the thread that owns the
// view.
bool OnThreadOf(const QObject& object) {
    return QThread::currentThread() == object.thread();
}

}  // namespace

ViewJobBridge::ViewJobBridge(COrvantaView& view) : view_(view) {}

template <typename Call>
auto ViewJobBridge::OnUi(Call call) {
    return CallOnOwnThread(&view_, [&] {
        Drain();
        return call();
    });
}

// Draining first keeps order: changes queued earlier by workers are applied before this one.
void ViewJobBridge::Post(std::function<void()> change) {
    if (OnThreadOf(view_)) {
        Drain();
        change();
        return;
    }
    Queue(Change{{}, std::move(change)});
}

// drainPosted_ allows one pending drain event at a time. Three worker calls made before that event
// runs add three changes but post one event. Drain clears the flag under the same lock, so a
// change queued after the swap posts a fresh drain.
void ViewJobBridge::Queue(Change change) {
    const std::lock_guard lock(mutex_);
    queue_.push_back(std::move(change));
    if (!drainPosted_) {
        drainPosted_ = true;
        QMetaObject::invokeMethod(
            &view_, [this] { Drain(); }, Qt::QueuedConnection);
    }
}

void ViewJobBridge::PostLogLine(QString text, QColor colour) {
    // Empty text is dropped on both paths and never reaches the log.
    if (text.isEmpty()) {
        return;
    }
    if (OnThreadOf(view_)) {
        Drain();
        view_.AppendLogLine(text, colour);
        return;
    }
    // Leaving apply empty is what marks this change as a log line for Drain.
    Queue(Change{{std::move(text), colour}, {}});
}

void ViewJobBridge::Drain() {
    std::vector<Change> changes;
    {
        const std::lock_guard lock(mutex_);
        // Taking the queue out under the lock lets the view calls below run without holding the
        // mutex, so workers can keep queueing.
        changes.swap(queue_);
        drainPosted_ = false;
    }
    QList<ActivityLog::Piece> lines;
    // Runs of lines are flushed before each other change. For L1, L2, a bar change B, then L3, the
    // calls are AppendLogLines([L1, L2]), then B, then AppendLogLines([L3]).
    for (Change& change : changes) {
        if (!change.apply) {
            lines.push_back(std::move(change.line));
            continue;
        }
        if (!lines.isEmpty()) {
            view_.AppendLogLines(lines);
            lines.clear();
        }
        change.apply();
    }
    if (!lines.isEmpty()) {
        view_.AppendLogLines(lines);
    }
}

void ViewJobBridge::AppendLogLine(const std::string& text, ColorRef colour) {
    PostLogLine(FromEngineText(text), LogColour(colour));
}

int ViewJobBridge::ShowAppMessage(const std::string& text, unsigned style) {
    // Every line before the notice is in the log when it comes up.
    OnUi([] {});
    return FromBoxAnswer(qff::ShowAppMessage(nullptr, FromEngineText(text), ToBoxStyle(style)));
}

int ViewJobBridge::ShowViewMessage(const std::string& text, unsigned style) {
    // Same flush as ShowAppMessage, but the notice has the view as its parent instead of no
    // parent.
    OnUi([] {});
    return FromBoxAnswer(qff::ShowAppMessage(&view_, FromEngineText(text), ToBoxStyle(style)));
}

void ViewJobBridge::ResetFileEstimate() {
    Post([this] { view_.ResetBarEstimate(Bar::File); });
}

void ViewJobBridge::SetFileRange(int upper) {
    Post([this, upper] { view_.SetBarRange(Bar::File, upper); });
}

void ViewJobBridge::SetFilePosition(int position) {
    Post([this, position] { view_.SetBarPosition(Bar::File, position); });
}

void ViewJobBridge::ResetTotalEstimate() {
    Post([this] { view_.ResetBarEstimate(Bar::Total); });
}

void ViewJobBridge::SetTotalRange(int upper) {
    Post([this, upper] { view_.SetBarRange(Bar::Total, upper); });
}

void ViewJobBridge::SetTotalPosition(int position) {
    Post([this, position] { view_.SetBarPosition(Bar::Total, position); });
}

void ViewJobBridge::BeginFile(int row) {
    // The pass takes a file up only once the window shows everything about the files
    // before it: a Stop given on seeing one file's lines ends the pass before the next.
    static_cast<void>(row);
    OnUi([] {});
}

void ViewJobBridge::SetRowMark(int row, int mark) {
    Post([this, row, mark] { view_.SetRowMark(row, mark); });
}

void ViewJobBridge::SetRowIcon(int row, RowIcon icon) {
    Post([this, row, icon] { view_.SetRowImage(row, RowImage(icon)); });
}

void ViewJobBridge::SetRowFolder(int row, const std::filesystem::path& folder) {
    // Clearing a row's folder has nothing to wait for, so it goes through the unwaited path.
    if (folder.empty()) {
        Post([this, row] { view_.SetRowFolder(row, {}); });
        return;
    }
    // A folder is set before its members are extracted so that the user can preview
    // them as they come: the row must point at it before the extraction begins.
    OnUi([&] { view_.SetRowFolder(row, folder); });
}

void ViewJobBridge::ReportRepairOutcome(int row, const ExtractSummary& summary) {
    // Only the formula is copied into the change, so summary need not outlive this call.
    Post([this, row, formula = summary.formula] { view_.SetRowFormula(row, formula); });
}

void ViewJobBridge::SetLogText(const std::string& text) {
    // The text is converted on the calling thread, and the converted copy travels with the change.
    Post([this, text = FromEngineText(text)] { view_.SetLogText(text); });
}

void ViewJobBridge::ShowHint(Hint hint) {
    Post([this, hint] { view_.ShowHint(ToHint(hint)); });
}

void ViewJobBridge::ShowProgressRow(Bar bar, bool show) {
    Post([this, bar, show] { view_.ShowProgressRow(bar, show); });
}

void ViewJobBridge::Relayout() {
    Post([this] { view_.Relayout(); });
}

void ViewJobBridge::ShowPreview(PreviewState state) {
    Post([this, state] { view_.ShowPreviewState(ToPreviewState(state)); });
}

void ViewJobBridge::EnableButton(Button button, bool enable) {
    Post([this, button, enable] { view_.EnableButton(button, enable); });
}

void ViewJobBridge::ShowButton(Button button, bool show) {
    // Any button other than Stop is ignored here.
    if (button != Button::Stop) {
        return;
    }
    Post([this, show] { view_.ShowStopButton(show); });
}

void ViewJobBridge::EnableSaveGroup(bool enable) {
    Post([this, enable] { view_.EnableSaveGroup(enable); });
}

void ViewJobBridge::SetFlag(Flag flag, bool value) {
    // The switch is evaluated when the change is applied, on the view's thread.
    Post([this, flag, value] {
        switch (flag) {
            case Flag::SelectEnabled:
                view_.SetSelectEnabled(value);
                break;
            case Flag::RepairEnabled:
                view_.SetRepairEnabled(value);
                break;
            case Flag::SaveEnabled:
                // Only through EnableSaveGroup, which keeps the controls in step.
                break;
            case Flag::ListRepaired:
                view_.SetListRepaired(value);
                break;
        }
    });
}

}  // namespace qff
