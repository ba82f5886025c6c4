#include "engine/MendMember.h"

#include <algorithm>
#include <cerrno>
#include <utility>

#include "engine/AtomicFile.h"
#include "engine/DeflateResume.h"
#include "engine/FileServices.h"
#include "engine/MemberBytes.h"

namespace qff {

namespace {

// Writes a mended member as ExtractMember writes one: refused before anything is
// written when the disk cannot hold it, and in place only once whole.
MemberOutcome WriteMended(const std::filesystem::path& output, const std::string& original) {
    if (original.size() > FreeSpace(output.parent_path())) {
        return MemberOutcome::kNoSpace;
    }
    AtomicFile file;
    if (!file.Open(output)) {
        return MemberOutcome::kOutputFailed;
    }
    if (!file.Write(original.data(), original.size())) {
        return IsNoSpaceError(errno) ? MemberOutcome::kNoSpace : MemberOutcome::kOutputFailed;
    }
    return file.Commit() ? MemberOutcome::kWritten : MemberOutcome::kOutputFailed;
}

}  // namespace

MemberMender::MemberMender(std::filesystem::path package, std::function<bool()> stopped,
                           MendBudgets budgets)
    : package_(std::move(package)),
      stopped_(std::move(stopped)),
      left_(budgets.package),
      searchBudget_(budgets.search) {}

bool MemberMender::Worth(const std::filesystem::path& output, const RecoveredEntry& entry,
                         MemberOutcome outcome) {
    const bool damaged =
        outcome == MemberOutcome::kStreamDamaged || outcome == MemberOutcome::kCrcMismatch;
    const bool deflated = entry.compressedSize != entry.uncompressedSize;
    return damaged && IsParsedMember(output) && entry.crcKnown && !entry.cutShort &&
           entry.uncompressedSize != 0 && deflated && entry.compressedSize != 0 &&
           entry.compressedSize <= kLargestResumedMember &&
           entry.uncompressedSize <= kLargestMendedBody;
}

MemberOutcome MemberMender::Mend(const std::filesystem::path& output, const RecoveredEntry& entry,
                                 MemberOutcome outcome) {
    if (!Worth(output, entry, outcome) || left_.count() <= 0 || (stopped_ && stopped_())) {
        return outcome;
    }
    const auto began = std::chrono::steady_clock::now();
    const std::optional<std::string> original = Original(entry, began + left_);
    left_ -= std::chrono::steady_clock::now() - began;
    return original ? WriteMended(output, *original) : outcome;
}

std::optional<std::string> MemberMender::Original(
    const RecoveredEntry& entry, std::chrono::steady_clock::time_point deadline) const {
    const std::optional<MemberBytes> read = ReadMemberBytes(package_, entry, kLargestResumedMember);
    // A stream that runs to the end of the package was cut there, not damaged: what it
    // lacks is nowhere.
    if (!read || !read->withinFile || read->endsAtEndOfFile ||
        read->bytes.size() != entry.compressedSize) {
        return std::nullopt;
    }
    const FormulaBody body = DeflatedBodyOf(entry, *read);
    const auto stopped = [&] {
        return std::chrono::steady_clock::now() >= deadline || (stopped_ && stopped_());
    };
    const auto budget =
        std::min(searchBudget_, std::chrono::duration_cast<std::chrono::milliseconds>(
                                    deadline - std::chrono::steady_clock::now()));
    return MendDamagedBody(body, InflateStepped(body.data), stopped, budget);
}

}  // namespace qff
