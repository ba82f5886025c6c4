#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "cli/WorkerHandover.h"
#include "jobs/JobView.h"
#include "jobs/PassRequest.h"

namespace qff {

// The view one worker's passes run on: some rows of the batch, in their order. Every call that
// changes the real view is recorded with the row's place in the batch and handed over in pieces:
// the pass's opening calls (up to its first row), each row's calls (from the pass taking the row up
// until it moves the total bar on, as ConsoleView attributes notices), and its closing calls. The
// per-file bar is left out: several files are in hand at once.
class WorkerView : public JobView {
  public:
    WorkerView(const std::vector<std::string>& texts, std::vector<int> rows,
               WorkerHandover& handover, int worker)
        : texts_(texts), global_(std::move(rows)), handover_(handover), worker_(worker) {}

    // The worker's rows of the whole run's request, in their order.
    PassRequest Share(const PassRequest& whole) const;

    // Before and after each pass the worker runs.
    void BeginPass();
    void EndPass();

    // EngineHost
    void AppendLogLine(const std::string& text, ColorRef colour) override;
    int ShowAppMessage(const std::string& text, unsigned style) override;
    void ResetFileEstimate() override {}
    void SetFileRange(int) override {}
    void SetFilePosition(int) override {}

    // JobView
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

  private:
    int Global(int row) const { return global_.at(static_cast<std::size_t>(row)); }
    int Total() const { return static_cast<int>(texts_.size()); }
    int RowCount() const { return static_cast<int>(global_.size()); }

    void Record(std::string key, std::function<void(JobView&)> run);

    // Hands over what came before row: the opening calls, or the row before with any
    // calls made after its end.
    void StartRow(int row);

    const std::vector<std::string>& texts_;
    const std::vector<int> global_;
    WorkerHandover& handover_;
    const int worker_;

    bool opening_ = true;
    bool inRow_ = false;
    int row_ = -1;
    WorkerCalls rowCalls_;
    WorkerCalls loose_;
};

}  // namespace qff
