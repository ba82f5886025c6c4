#include "jobs/RepairJob.h"

#include <string>

#include "engine/EntryTable.h"
#include "engine/ExtractEntries.h"
#include "engine/FileServices.h"
#include "engine/RepairWorkspace.h"
#include "engine/ScanPackage.h"
#include "jobs/JobTexts.h"
#include "jobs/JobView.h"
#include "jobs/PassSteps.h"

namespace qff {

namespace fs = std::filesystem;
using namespace jobtext;

void RepairJob::Start() {
    JobView& view = *params_.view;
    const fs::path root = CurrentWorkspaceRoot(params_.workspaceRoot);
    std::error_code ec;
    if (fs::is_directory(root, ec)) {
        BlankPreviewAndWipe(view, root);
    }
    view.SetFlag(JobView::Flag::ListRepaired, true);
    view.ShowPreview(JobView::PreviewState::NotRepaired);
    view.ShowHint(JobView::Hint::Repairing);
    view.EnableButton(JobView::Button::RepairFiles, false);
    view.SetFlag(JobView::Flag::RepairEnabled, false);
    view.EnableButton(JobView::Button::RemoveFiles, false);
    view.EnableButton(JobView::Button::Stop, true);
    view.ShowButton(JobView::Button::Stop, true);
    view.EnableButton(JobView::Button::SelectFiles, false);
    view.SetFlag(JobView::Flag::SelectEnabled, false);
    params_.jobRunning->store(1, std::memory_order_relaxed);
    view.ShowPreview(JobView::PreviewState::Repairing);
    view.SetLogText("");
    view.SetFilePosition(0);
    view.SetTotalPosition(0);
}

int RepairJob::Run() {
    JobView& view = *params_.view;
    const int count = static_cast<int>(request_.rows.size());
    // The root is checked before anything is written, and again before each per-file
    // folder (RepairFile): what was private at the end of the last pass, or a moment
    // ago, may since have been swapped for a link to someone else's folder.
    fs::path root;
    int error = 0;
    const bool haveRoot = PrepareWorkspaceRoot(params_.workspaceRoot, root, error);

    ShowProgressRowsAndStartTotal(view, true, count);

    for (int i = 0; i < count && haveRoot; ++i) {
        view.BeginFile(i);
        const std::string& path = Path(i);
        if (params_.jobRunning->load(std::memory_order_relaxed) == 0) {
            StopRemaining(i, count);
            break;
        }
        if (!RepairFile(i, path, root, error)) {
            NoPrivateFolder(root, i, count, error);
            break;
        }
        view.SetTotalPosition(i + 1);
    }
    if (!haveRoot) {
        NoPrivateFolder(root, 0, count, error);
    }
    Finish(count);
    return 1;
}

void RepairJob::NoPrivateFolder(const fs::path& root, int from, int count, int error) {
    JobView& view = *params_.view;
    // Nothing salvaged may be written where another user could read or redirect it:
    // the pass stops, saying why in the words of the system.
    view.ShowWorkspaceMessage(root, SystemErrorText(error), kMbIconInformation);
    for (int j = from; j < count; ++j) {
        view.BeginFile(j);
        ExtractionFailed(j, Path(j));
    }
}

bool RepairJob::RepairFile(int row, const std::string& path, fs::path& root, int& error) {
    JobView& view = *params_.view;
    // Once a file is in hand it is finished whatever the Stop command says: its scan
    // and the searches for the originals of its damaged members run to their end
    // within their own budgets. A search cut short would leave the file marked
    // repaired with less than it could have had, or with the empty formula.
    const JobFlag inHand{1};
    EntryTable table;
    // The extraction reads the bytes the scan read: the package is opened once.
    PackageSource source;
    if (!ScanPackage(path, source, table, inHand, view)) {
        ExtractionFailed(row, path);
        return true;
    }
    const std::string name = PerFileFolderName(path, static_cast<std::size_t>(row));
    if (!PrepareWorkspaceRoot(params_.workspaceRoot, root, error)) {
        return false;
    }
    // The root is sound: a folder that cannot be made in it fails this file alone.
    int folderError = 0;
    if (!CreatePerFileFolder(root, name, folderError)) {
        view.ShowAppMessage(SystemErrorText(folderError), kMbIconInformation);
        ExtractionFailed(row, path);
        return true;
    }
    const fs::path folder = root / name;
    // The row points at its folder from now on: the user may preview what has been
    // salvaged while the members are still being extracted.
    view.SetRowFolder(row, folder);
    const ExtractSummary summary = ExtractEntries(folder, source, table, view);
    view.ReportRepairOutcome(row, summary);
    view.SetRowIcon(row, JobView::RowIcon::Repaired);
    view.AppendLogLine(path + kPreviewAvailable + kEol, kLogBlack);
    view.AppendLogLine(path + kRepaired + kEol, kLogGreen);
    view.AppendLogLine(kStarLine, kLogBlack);
    view.SetRowMark(row, 1);
    return true;
}

void RepairJob::ExtractionFailed(int row, const std::string& path) {
    JobView& view = *params_.view;
    view.AppendLogLine(path + kExtractionFailed + kEol, kLogBlack);
    // A row repaired by an earlier pass must not keep its tick and mark: its salvage
    // went with the wipe at the start of this pass.
    view.SetRowIcon(row, JobView::RowIcon::Listed);
    view.SetRowMark(row, 0);
    view.SetRowFolder(row, {});
}

void RepairJob::StopRemaining(int from, int count) {
    JobView& view = *params_.view;
    for (int j = from; j < count; ++j) {
        view.BeginFile(j);
        const std::string& path = Path(j);
        view.SetRowIcon(j, JobView::RowIcon::NotRepaired);
        view.SetRowFolder(j, {});
        view.AppendLogLine(path + kNotExtractingStopped + kEol, kLogBlack);
        view.AppendLogLine(path + kNotRepaired + kEol, kLogRed);
        view.AppendLogLine(kStarLine, kLogBlack);
        view.SetRowMark(j, 0);
    }
}

void RepairJob::Finish(int count) {
    JobView& view = *params_.view;
    view.SetTotalPosition(count);
    view.ShowPreview(JobView::PreviewState::SelectToPreview);
    view.AppendLogLine(kRepairCompleted + kEol, kLogBlack);
    view.AppendLogLine(kUnderscoreLine, kLogBlack);
    view.EnableButton(JobView::Button::SelectFiles, true);
    view.SetFlag(JobView::Flag::SelectEnabled, true);
    view.ShowButton(JobView::Button::Stop, false);
    view.EnableSaveGroup(true);
    view.SetFlag(JobView::Flag::RepairEnabled, true);
    view.EnableButton(JobView::Button::RepairFiles, true);
    view.EnableButton(JobView::Button::RemoveFiles, true);
    view.ShowHint(JobView::Hint::Repaired);
    params_.jobRunning->store(0, std::memory_order_relaxed);
    HideProgressRows(view);
    view.Relayout();
}

}  // namespace qff
