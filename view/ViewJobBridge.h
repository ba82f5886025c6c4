#pragma once

#include <QList>
#include <functional>
#include <mutex>
#include <vector>

#include "feedback/ActivityLog.h"
#include "jobs/JobView.h"

namespace qff {

class COrvantaView;

// The main view as the passes see it. Every operation is carried out on the
// user-interface thread, in the order of the calls.
//
// What only changes the view (log lines, bars, row icons and marks, buttons) is not
// waited for: a worker appends it to a queue and goes on; the first change of a queue
// posts one drain to the user-interface thread, which carries out everything queued by
// then, a run of log lines as one append (the log lays itself out at most once a
// frame). The drain is an ordinary posted event, so it keeps its place among the
// worker's other events (its blocking calls, the end of its thread).
// Everything that answers (notices and questions), a row's working folder and the start
// of each file first empty the queue and then run as a blocking queued call while the
// worker waits, so they see every change made before them. Called on the user-interface thread
// itself (the start of a repair pass, the Stop command), an operation empties the
// queue and runs at once. The view empties it too before it reports the end of a
// pass.
class ViewJobBridge : public JobView {
  public:
    explicit ViewJobBridge(COrvantaView& view);

    void AppendLogLine(const std::string& text, ColorRef colour) override;
    int ShowAppMessage(const std::string& text, unsigned style) override;
    void ResetFileEstimate() override;
    void SetFileRange(int upper) override;
    void SetFilePosition(int position) override;

    void BeginFile(int row) override;
    void SetRowMark(int row, int mark) override;
    void SetRowIcon(int row, RowIcon icon) override;
    void SetRowFolder(int row, const std::filesystem::path& folder) override;
    void ReportRepairOutcome(int row, const ExtractSummary& summary) override;

    void SetLogText(const std::string& text) override;
    void ShowHint(Hint hint) override;

    void ResetTotalEstimate() override;
    void SetTotalRange(int upper) override;
    void SetTotalPosition(int position) override;
    void ShowProgressRow(Bar bar, bool show) override;
    void Relayout() override;

    void ShowPreview(PreviewState state) override;
    void EnableButton(Button button, bool enable) override;
    void ShowButton(Button button, bool show) override;
    void EnableSaveGroup(bool enable) override;
    void SetFlag(Flag flag, bool value) override;

    int ShowViewMessage(const std::string& text, unsigned style) override;

    // Carries out every queued change now. Only on the user-interface thread.
    void Drain();

  private:
    // One queued change: a log line (text set) or any other change.
    struct Change {
        ActivityLog::Piece line;
        std::function<void()> apply;
    };

    template <typename Call>
    auto OnUi(Call call);
    // Queues a change that needs no answer (carried out at once on the user-interface
    // thread, after the queue).
    void Post(std::function<void()> change);
    void PostLogLine(QString text, QColor colour);
    // Starts a queue: the first change posts one drain to the user-interface thread.
    void Queue(Change change);

    COrvantaView& view_;
    std::mutex mutex_;
    std::vector<Change> queue_;
    bool drainPosted_ = false;
};

}  // namespace qff
