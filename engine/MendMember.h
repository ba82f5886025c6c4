#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "engine/EntryTable.h"
#include "engine/ExtractMember.h"
#include "engine/MendDeflated.h"
#include "engine/PackageSource.h"
#include "engine/WorkBudget.h"

namespace qff {

// What the searches for the original of one damaged member other than the formula
// body may do, in steps (WorkBudget). Office suites open a package without its styles,
// settings or metadata, so these get less than the formula body does. Counted over the
// members of the engine tests: the costliest that must come back, a 1.2 KB settings.xml
// with a flipped bit, took 150 million steps for both searches together.
inline constexpr std::uint64_t kMemberRepairWork = 300'000'000;

// What mending the damaged members of one package may do all together, the formula
// body aside (it has its own road), in the same steps: a package with many damaged
// members must not hold the job for long: four members' searches spent whole, about
// 1.2 s of processor time where kRepairWork takes 0.6 s. With the formula body's, the
// searches of one package never do more than 1.8 billion steps, however damaged it is.
inline constexpr std::uint64_t kPackageMendWork = 1'200'000'000;

// What mending one package's members may do: all of them together (drawn on by each
// search), each member's searches, and the formula body's own searches
// (SalvageFormula), which have a budget of their own.
struct MendBudgets {
    WorkBudget package{kPackageMendWork};
    WorkBudget search{kMemberRepairWork};
    WorkBudget formula{kRepairWork};
};

// Brings back the members of one package that office suites parse (IsParsedMember)
// which ExtractMember left out as damaged, when the CRC-32 proves the original:
// decoded past the damage with a forced filling of the gap, or with one or two flipped
// bits put back (MendDamagedBody). Only for a deflated member whose CRC-32 is known,
// whose uncompressed size is trusted (not 0, the stream not found cut short), whose
// compressed bytes are at most kLargestResumedMember and do not run to the end of the
// package. Whole or nothing: nothing the CRC-32 does not prove is ever written. One
// object per package, reading the bytes the scan read (package outlives it); worker
// thread.
class MemberMender {
  public:
    // stopped (when given) is polled all through the searches: true gives up at once.
    MemberMender(const PackageSource& package, std::function<bool()> stopped,
                 MendBudgets budgets = {});

    // Whether a member at output that ExtractMember left out with outcome is one the
    // searches are tried on.
    static bool Worth(const std::filesystem::path& output, const RecoveredEntry& entry,
                      MemberOutcome outcome);

    // Mends the member entry that ExtractMember left out with outcome and writes the
    // original to output the way ExtractMember writes (whole or not at all, refused
    // when the disk cannot hold it). Returns kWritten when it did, kNoSpace or
    // kOutputFailed when the original could not be written, otherwise outcome: not
    // worth it, not proven, the package's budget spent, or stopped. Each search draws
    // on the package's budget, at most the budget of one search.
    MemberOutcome Mend(const std::filesystem::path& output, const RecoveredEntry& entry,
                       MemberOutcome outcome);

  private:
    std::optional<std::string> Original(const RecoveredEntry& entry, WorkBudget& budget) const;

    const PackageSource& package_;
    std::function<bool()> stopped_;
    WorkBudget left_;
    WorkBudget searchBudget_;
};

}  // namespace qff
