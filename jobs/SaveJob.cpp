#include "jobs/SaveJob.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>
#include <vector>

#include "engine/ExtractMedia.h"
#include "engine/FileServices.h"
#include "engine/FolderListing.h"
#include "engine/RepairWorkspace.h"
#include "engine/WritePackage.h"
#include "jobs/JobTexts.h"
#include "jobs/JobView.h"
#include "jobs/NoticeMarkup.h"
#include "jobs/PassSteps.h"

namespace qff {

namespace fs = std::filesystem;
using namespace jobtext;

namespace {

// The destination as a file:// address of the absolute folder, for the notice's link.
// Every byte outside A-Z a-z 0-9 / . _ ~ - is percent-encoded: the markup ends an
// attribute value at the first quote, and the renderer turns entities, line feeds and
// tabs into other text, so none of them may appear as themselves.
std::string FolderAddress(const std::string& typed) {
    std::error_code ec;
    fs::path folder = fs::absolute(typed, ec);
    if (ec) {
        folder = typed;
    }
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out = "file://";
    for (const char c : folder.string()) {
        const auto byte = static_cast<unsigned char>(c);
        const bool plain = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                           (byte >= '0' && byte <= '9') || byte == '/' || byte == '.' ||
                           byte == '_' || byte == '~' || byte == '-';
        if (plain) {
            out += c;
        } else {
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 0x0F];
        }
    }
    return out;
}

// The file name of a row: the part of its full path after the last separator.
std::string FileNameOf(const std::string& rowText) {
    const std::size_t cut = rowText.find_last_of('/');
    return cut == std::string::npos ? rowText : rowText.substr(cut + 1);
}

// The file names of the pictures anywhere below folder, as ExtractMedia copies them
// (links are not followed).
void PictureNames(const fs::path& folder, std::vector<std::string>& names) {
    for (const FolderItem& item : ListFolder(folder)) {
        if (item.kind == FolderItem::Kind::kFolder) {
            PictureNames(item.path, names);
        } else if (item.kind == FolderItem::Kind::kFile && IsMediaFileName(item.name)) {
            names.push_back(item.name);
        }
    }
}

// A name as the notice lists it: one of more than kLongest bytes keeps its beginning
// and its end, cut at whole UTF-8 characters, with "..." between them, so that no name
// makes the notice wider than the screen. The log holds the whole name.
std::string Shortened(const std::string& name) {
    constexpr std::size_t kLongest = 60;
    constexpr std::size_t kPart = 28;
    if (name.size() <= kLongest) {
        return name;
    }
    const auto continuation = [&](std::size_t i) {
        return (static_cast<unsigned char>(name[i]) & 0xC0) == 0x80;
    };
    std::size_t head = kPart;
    while (head > 0 && continuation(head)) {
        --head;
    }
    std::size_t tail = name.size() - kPart;
    while (tail < name.size() && continuation(tail)) {
        ++tail;
    }
    return name.substr(0, head) + "..." + name.substr(tail);
}

// "N what: a, b, c" with at most a few names shown, each escaped for the notice.
std::string CountedList(const std::vector<std::string>& names, const std::string& what) {
    constexpr std::size_t kShown = 5;
    std::string line = "<br>" + std::to_string(names.size()) + what;
    for (std::size_t i = 0; i < names.size() && i < kShown; ++i) {
        line += (i == 0 ? ": " : ", ") + markup::Escape(Shortened(names[i]));
    }
    if (names.size() > kShown) {
        line += " and " + std::to_string(names.size() - kShown) + " more";
    }
    return line;
}

}  // namespace

int SaveJob::Run() {
    JobView& view = *params_.view;
    const std::string& typed = request_.destination;
    std::error_code ec;
    if (typed.empty() || !fs::is_directory(typed, ec)) {
        view.ShowAppMessage(kInvalidFolder, kMbIconInformation);
        params_.jobRunning->store(0, std::memory_order_relaxed);
        return 0;
    }
    params_.jobRunning->store(1, std::memory_order_relaxed);
    saved_ = 0;
    tally_ = {};
    taken_.clear();
    view.SetFilePosition(0);
    view.SetTotalPosition(0);
    view.EnableSaveGroup(false);
    view.SetLogText("");
    view.SetFlag(JobView::Flag::SelectEnabled, false);
    view.SetFlag(JobView::Flag::RepairEnabled, false);
    view.EnableButton(JobView::Button::RepairFiles, false);
    view.EnableButton(JobView::Button::RemoveFiles, false);
    view.EnableButton(JobView::Button::SelectFiles, false);
    view.ShowHint(JobView::Hint::Saving);
    view.EnableButton(JobView::Button::Stop, true);
    view.ShowButton(JobView::Button::Stop, true);

    const std::string dest = typed.back() == '/' ? typed : typed + '/';
    const int count = static_cast<int>(request_.rows.size());
    ShowProgressRowsAndStartTotal(view, false, count);

    for (int i = 0; i < count; ++i) {
        view.BeginFile(i);
        const PassRow& row = request_.rows[static_cast<std::size_t>(i)];
        const std::string& path = row.path;
        if (row.mark != 1) {
            view.AppendLogLine(path + kCannotBeSaved + kEol, kLogRed);
        } else if (params_.jobRunning->load(std::memory_order_relaxed) == 0) {
            StopRemaining(i, count);
            break;
        } else {
            SaveFile(i, row, dest);
        }
        view.AppendLogLine(kStarLine, kLogBlack);
        view.SetTotalPosition(i + 1);
    }

    view.SetTotalPosition(count);
    view.AppendLogLine(kSaveCompleted + kEol, kLogBlack);
    view.AppendLogLine(kUnderscoreLine, kLogBlack);
    view.ShowHint(JobView::Hint::Saved);
    view.ShowButton(JobView::Button::Stop, false);
    view.EnableSaveGroup(true);
    view.SetFlag(JobView::Flag::SelectEnabled, true);
    view.SetFlag(JobView::Flag::RepairEnabled, true);
    view.EnableButton(JobView::Button::RepairFiles, true);
    view.EnableButton(JobView::Button::RemoveFiles, true);
    view.EnableButton(JobView::Button::SelectFiles, true);
    HideProgressRows(view);
    params_.jobRunning->store(0, std::memory_order_relaxed);
    view.Relayout();

    view.ShowViewMessage(kSavedNotice + "'" + FolderAddress(typed) + "'>" + markup::Escape(typed) +
                             "</a>" + (params_.windowSave ? TallyLines() : std::string()),
                         kMbIconInformation);
    return 1;
}

SavedNames SaveJob::NamesFor(const std::string& path) {
    const std::string name = FileNameOf(path);
    SavedNames names = SavedNamesOf(name);
    for (int number = 2; params_.windowSave && taken_.count(names.package) != 0; ++number) {
        names = SavedNamesOf(name, number);
    }
    return names;
}

void SaveJob::SaveFile(int index, const PassRow& row, const std::string& dest) {
    JobView& view = *params_.view;
    const std::string& path = row.path;
    fs::path folder = row.folder;
    if (folder.empty()) {
        folder = CurrentWorkspaceRoot(params_.workspaceRoot) /
                 PerFileFolderName(path, static_cast<std::size_t>(index));
    }
    view.AppendLogLine(path + kSavingStarts + kEol, kLogBlack);
    const bool media = request_.media;
    const SavedNames names = NamesFor(path);
    if (const auto earlier = taken_.find(SavedNamesOf(FileNameOf(path)).package);
        earlier != taken_.end() && names.package != earlier->first) {
        // Another row of this pass has the same name: both packages are kept.
        view.AppendLogLine(path + " has the same name as " + earlier->second +
                               ", so its rebuilt package is saved as " + names.package + "...." +
                               kEol,
                           kLogRed);
        tally_.renamed.push_back(names.package);
    } else if (names.packageShortened || (media && names.mediaShortened)) {
        view.AppendLogLine(path +
                               " has a name too long to be saved whole: its rebuilt package is "
                               "saved as " +
                               names.package +
                               (media ? ", its pictures into " + names.media : std::string()) +
                               "...." + kEol,
                           kLogBlack);
        tally_.renamed.push_back(names.package);
    }
    taken_.emplace(names.package, path);

    // A vanished working folder would give a package without a single member: that
    // is no saved file. The writer itself replaces the output only once it is whole.
    std::error_code ec;
    std::string refusal;               // a format limit the package would cross
    std::vector<std::string> tooLong;  // members left out for their names' length
    const bool written = fs::is_directory(folder, ec) &&
                         WritePackage(folder, dest + names.package, &refusal, &tooLong);
    for (const std::string& member : tooLong) {
        view.AppendLogLine(path + " " + member + kNameTooLong + kEol, kLogRed);
    }
    if (media && !SaveMedia(path, folder, dest, names.media)) {
        tally_.withoutMedia.push_back(path);
    }
    if (written) {
        ++saved_;
        const FormulaSource formula = row.formula;
        tally_.partial += formula == FormulaSource::kPartial ? 1 : 0;
        tally_.empty += formula == FormulaSource::kDefault ? 1 : 0;
        view.AppendLogLine(path + kSavingDone + kEol, kLogGreen);
    } else {
        if (!refusal.empty()) {
            view.AppendLogLine(path + " " + refusal + "...." + kEol, kLogRed);
        }
        view.AppendLogLine(path + kSavingFailed + kEol, kLogRed);
        tally_.failed.push_back(path);
    }
}

bool SaveJob::SaveMedia(const std::string& path, const fs::path& folder, const std::string& dest,
                        const std::string& media) {
    JobView& view = *params_.view;
    const fs::path target = dest + media;
    std::vector<std::string> pictures;
    PictureNames(folder, pictures);
    // An existing folder is reused; anything else in the way (a file, a name the file
    // system refuses) means no picture can be copied.
    std::error_code ec;
    if (::mkdir(target.c_str(), 0777) != 0 && !(errno == EEXIST && fs::is_directory(target, ec))) {
        const std::string reason = SystemErrorText(errno == EEXIST ? ENOTDIR : errno);
        view.AppendLogLine(path + " media content could not be extracted: " + target.string() +
                               ": " + reason + "...." + kEol,
                           kLogRed);
        return false;
    }
    ExtractMedia(folder, target);
    if (pictures.empty()) {
        // Removing succeeds only on an empty folder, and never deletes a file that
        // holds the name.
        ::rmdir(target.c_str());
        view.AppendLogLine(path + kNoMedia + kEol, kLogBlack);
        return true;
    }
    std::size_t missing = 0;
    for (const std::string& picture : pictures) {
        missing += fs::is_regular_file(target / picture, ec) ? 0 : 1;
    }
    if (missing == 0) {
        view.AppendLogLine(path + kMediaDone + kEol, kLogBlack);
        return true;
    }
    view.AppendLogLine(path + " " + std::to_string(missing) + " of " +
                           std::to_string(pictures.size()) + " pictures could not be copied into " +
                           target.string() + "...." + kEol,
                       kLogRed);
    return false;
}

void SaveJob::StopRemaining(int from, int count) {
    JobView& view = *params_.view;
    for (int j = from; j < count; ++j) {
        view.BeginFile(j);
        const std::string& path = request_.rows[static_cast<std::size_t>(j)].path;
        view.AppendLogLine(path + kNotSavingStopped + kEol, kLogBlack);
        view.AppendLogLine(path + kNotSaved + kEol, kLogRed);
        view.AppendLogLine(kStarLine, kLogBlack);
        view.SetRowMark(j, 0);
    }
}

std::string SaveJob::TallyLines() const {
    std::string lines = "<br>" + std::to_string(saved_) + " saved";
    std::vector<std::string> formula;
    if (tally_.partial > 0) {
        formula.push_back(std::to_string(tally_.partial) + " with part of its formula");
    }
    if (tally_.empty > 0) {
        formula.push_back(std::to_string(tally_.empty) + " with an empty formula");
    }
    for (std::size_t i = 0; i < formula.size(); ++i) {
        lines += (i == 0 ? "; " : ", ") + formula[i];
    }
    if (!tally_.failed.empty()) {
        lines += CountedList(tally_.failed, " failed");
    }
    if (!tally_.withoutMedia.empty()) {
        lines += CountedList(tally_.withoutMedia, " without all of their pictures");
    }
    if (!tally_.renamed.empty()) {
        lines += CountedList(tally_.renamed, " saved under another name");
    }
    return lines;
}

}  // namespace qff
