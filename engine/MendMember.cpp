/*
 * Checks whether a member that extraction left out as damaged is worth a search, reads its
 * compressed bytes from the shared package source, and hands them to MendDamagedBody. It writes
 * the result only when a proven original comes back, and it writes it atomically. Mend gives each
 * search a slice of the package-wide budget in left_, capped by what one search may spend, and
 * charges back only what the search used, so later members share what remains.
 */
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
    // Space is checked before the file is opened, so a refusal leaves nothing on disk.
    if (original.size() > FreeSpace(output.parent_path())) {
        return MemberOutcome::kNoSpace;
    }
    AtomicFile file;
    if (!file.Open(output)) {
        return MemberOutcome::kOutputFailed;
    }
    if (!file.Write(original.data(), original.size())) {
        // A write that failed because the disk filled is reported as kNoSpace, the same as the
        // earlier check; any other failure is reported as kOutputFailed.
        return IsNoSpaceError(errno) ? MemberOutcome::kNoSpace : MemberOutcome::kOutputFailed;
    }
    return file.Commit() ? MemberOutcome::kWritten : MemberOutcome::kOutputFailed;
}

}  // namespace

MemberMender::MemberMender(const PackageSource& package, std::function<bool()> stopped,
                           MendBudgets budgets)
    : package_(package),
      stopped_(std::move(stopped)),
      left_(budgets.package),
      searchBudget_(budgets.search) {}

bool MemberMender::Worth(const std::filesystem::path& output, const RecoveredEntry& entry,
                         MemberOutcome outcome) {
    const bool damaged =
        outcome == MemberOutcome::kStreamDamaged || outcome == MemberOutcome::kCrcMismatch;
    // Members whose compressed and uncompressed sizes are equal are treated as stored, not
    // deflated, and are not searched.
    const bool deflated = entry.compressedSize != entry.uncompressedSize;
    return damaged && IsParsedMember(output) && entry.crcKnown && !entry.cutShort &&
           entry.uncompressedSize != 0 && deflated && entry.compressedSize != 0 &&
           entry.compressedSize <= kLargestResumedMember &&
           entry.uncompressedSize <= kLargestMendedBody;
}

MemberOutcome MemberMender::Mend(const std::filesystem::path& output, const RecoveredEntry& entry,
                                 MemberOutcome outcome) {
    if (!Worth(output, entry, outcome) || left_.Spent() || (stopped_ && stopped_())) {
        return outcome;
    }
    // The slice is the smaller of what one search may spend and what the package has left. For
    // example, with 1.2 billion steps left and 300 million per search, four searches that spend
    // all of theirs leave left_ Spent, and Mend returns outcome at once after that.
    WorkBudget search = left_.Part(searchBudget_.Left());
    const std::optional<std::string> original = Original(entry, search);
    // Only the steps the search actually used are charged, so a quick success leaves the rest for
    // later members.
    left_.Spend(search.Used());
    return original ? WriteMended(output, *original) : outcome;
}

std::optional<std::string> MemberMender::Original(const RecoveredEntry& entry,
                                                  WorkBudget& budget) const {
    const std::optional<MemberBytes> read = ReadMemberBytes(package_, entry, kLargestResumedMember);
    // A stream that runs to the end of the package was cut there, not damaged: what it
    // lacks is nowhere.
    if (!read || !read->withinFile || read->endsAtEndOfFile ||
        read->bytes.size() != entry.compressedSize) {
        return std::nullopt;
    }
    const FormulaBody body = DeflatedBodyOf(entry, *read);
    return MendDamagedBody(body, InflateStepped(body.data), stopped_, budget);
}

}  // namespace qff
