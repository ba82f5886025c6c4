#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "engine/EntryTable.h"
#include "engine/ExtractMember.h"
#include "engine/MendDeflated.h"

namespace qff {

// What one search for the original of a damaged member other than the formula body
// may spend. Office suites open a package without its styles, settings or metadata,
// so these get less than the formula body does. Measured on every fifth bit of real
// members deflated at level 6, each flipped alone: all came back, the slowest (a 1.2 KB
// settings.xml, flipped in its code tables) after 0.56 s for both searches together.
inline constexpr std::chrono::milliseconds kMemberRepairBudget{500};

// What mending the damaged members of one package may spend all together, the formula
// body aside (it has its own road): a package with many damaged members must not hold
// the job for long.
inline constexpr std::chrono::milliseconds kPackageMendBudget{2000};

// What mending one package's members may spend: all of them together, each search, and
// the formula body's own search (SalvageFormula), which has a budget of its own.
struct MendBudgets {
    std::chrono::milliseconds package = kPackageMendBudget;
    std::chrono::milliseconds search = kMemberRepairBudget;
    std::chrono::milliseconds formula = kRepairBudget;
};

// Brings back the members of one package that office suites parse (IsParsedMember)
// which ExtractMember left out as damaged, when the CRC-32 proves the original:
// decoded past the damage with a forced filling of the gap, or with one or two flipped
// bits put back (MendDamagedBody). Only for a deflated member whose CRC-32 is known,
// whose uncompressed size is trusted (not 0, the stream not found cut short), whose
// compressed bytes are at most kLargestResumedMember and do not run to the end of the
// package. Whole or nothing: nothing the CRC-32 does not prove is ever written. One
// object per package; worker thread.
class MemberMender {
  public:
    // stopped (when given) is polled all through the searches: true gives up at once.
    MemberMender(std::filesystem::path package, std::function<bool()> stopped,
                 MendBudgets budgets = {});

    // Whether a member at output that ExtractMember left out with outcome is one the
    // searches are tried on.
    static bool Worth(const std::filesystem::path& output, const RecoveredEntry& entry,
                      MemberOutcome outcome);

    // Mends the member entry that ExtractMember left out with outcome and writes the
    // original to output the way ExtractMember writes (whole or not at all, refused
    // when the disk cannot hold it). Returns kWritten when it did, kNoSpace or
    // kOutputFailed when the original could not be written, otherwise outcome: not
    // worth it, not proven, the package's budget spent, or stopped.
    MemberOutcome Mend(const std::filesystem::path& output, const RecoveredEntry& entry,
                       MemberOutcome outcome);

  private:
    std::optional<std::string> Original(const RecoveredEntry& entry,
                                        std::chrono::steady_clock::time_point deadline) const;

    std::filesystem::path package_;
    std::function<bool()> stopped_;
    std::chrono::steady_clock::duration left_;
    std::chrono::milliseconds searchBudget_;
};

}  // namespace qff
