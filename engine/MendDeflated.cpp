#include "engine/MendDeflated.h"

#include <zlib.h>

#include <algorithm>
#include <bit>

#include "engine/FormulaGapFill.h"

namespace qff {

namespace {

constexpr std::size_t kPiece = 16384;
// The output piece of a repair trial: small, since every trial sets up its buffers.
constexpr std::size_t kTrialPiece = 4096;
// Neighbouring bits tried together: the second bit of a pair lies this close after
// the first.
constexpr std::size_t kPairReach = 16;
// What setting up the inflater of one trial costs, in steps (bytes through the
// inflater): a trial of a 300-byte stream took as long as one that read and made about
// 4 KB more, measured over the trials of the searches of the engine tests.
constexpr std::uint64_t kTrialSetupSteps = 4096;

// Whether data inflates to a whole stream whose output passes the CRC (and has the
// size, when one is given), with the output in produced (when given); steps gets what
// the inflate cost: the bytes it read and made, and the set-up.
bool Check(std::string_view data, std::uint32_t crc, std::optional<std::uint64_t> size,
           std::string* produced, std::uint64_t& steps) {
    bool given = false;
    const auto input = [&](unsigned char* buffer, std::size_t capacity) -> std::size_t {
        if (given) {
            return kNoMoreInput;
        }
        given = true;
        const std::size_t count = std::min(capacity, data.size());
        std::copy_n(data.data(), count, buffer);
        return count;
    };
    uLong sum = crc32(0L, Z_NULL, 0);
    std::uint64_t count = 0;
    const auto output = [&](const unsigned char* bytes, std::size_t made) {
        sum = crc32(sum, bytes, static_cast<uInt>(made));
        count += made;
        if (produced != nullptr) {
            produced->append(reinterpret_cast<const char*>(bytes), made);
        }
        return true;
    };
    const std::uint64_t most = size ? *size + 1 : kLargestMendedBody;
    const InflateOutcome outcome = InflateRaw(
        input, output, InflateLimits{std::max<std::size_t>(data.size(), 1), kTrialPiece, most});
    steps = kTrialSetupSteps + outcome.consumed + outcome.produced;
    return outcome.stop == InflateStop::kEnded && static_cast<std::uint32_t>(sum) == crc &&
           (!size || count == *size);
}

}  // namespace

SteppedInflate InflateStepped(std::string_view data, std::uint64_t most) {
    SteppedInflate result;
    result.before.reserve(data.size() + 1);
    std::size_t next = 0;
    const auto input = [&](unsigned char* buffer, std::size_t) -> std::size_t {
        result.before.push_back(result.produced.size());
        if (next == data.size()) {
            return kNoMoreInput;
        }
        buffer[0] = static_cast<unsigned char>(data[next++]);
        return 1;
    };
    const auto output = [&](const unsigned char* bytes, std::size_t count) {
        result.produced.append(reinterpret_cast<const char*>(bytes), count);
        return true;
    };
    result.outcome = InflateRaw(input, output, InflateLimits{1, kPiece * 4, most});
    result.before.push_back(result.produced.size());
    return result;
}

bool PassesCheck(std::string_view data, std::uint32_t crc, std::optional<std::uint64_t> size,
                 std::string* produced) {
    std::uint64_t steps = 0;
    return Check(data, crc, size, produced, steps);
}

std::optional<std::string> RepairByFlips(std::string_view data, std::size_t reach,
                                         std::uint32_t crc, std::optional<std::uint64_t> size,
                                         const std::function<bool()>& stopped, WorkBudget& budget) {
    std::string trial(data);
    const std::size_t bits = std::min(reach, trial.size()) * 8;
    const auto flip = [&](std::size_t bit) {
        trial[bit / 8] = static_cast<char>(trial[bit / 8] ^ (1 << (bit % 8)));
    };
    const auto givesUp = [&] { return budget.Spent() || (stopped && stopped()); };
    // The trial's output when it passes the check (inflated again to keep it) and the
    // budget pays for the trial.
    const auto ifPasses = [&]() -> std::optional<std::string> {
        std::uint64_t steps = 0;
        const bool passes = Check(trial, crc, size, nullptr, steps);
        if (!budget.Spend(steps) || !passes) {
            return std::nullopt;
        }
        std::string repaired;
        PassesCheck(trial, crc, size, &repaired);
        return repaired;
    };
    // The damage usually lies shortly before the point where inflating broke: those
    // bits come first.
    for (std::size_t k = 0; k < bits; ++k) {
        const std::size_t bit = bits - 1 - k;
        if (givesUp()) {
            return std::nullopt;
        }
        flip(bit);
        if (std::optional<std::string> repaired = ifPasses()) {
            return repaired;
        }
        flip(bit);
    }
    for (std::size_t k = 0; k < bits; ++k) {
        const std::size_t first = bits - 1 - k;
        flip(first);
        for (std::size_t second = first + 1; second < bits && second <= first + kPairReach;
             ++second) {
            if (givesUp()) {
                return std::nullopt;
            }
            flip(second);
            if (std::optional<std::string> repaired = ifPasses()) {
                return repaired;
            }
            flip(second);
        }
        flip(first);
    }
    // A byte overwritten with any other value: the masks of three bits or more (one
    // and two bits were tried above), the bytes nearest the break first.
    for (std::size_t k = 0; k < bits / 8; ++k) {
        const std::size_t at = bits / 8 - 1 - k;
        const char original = trial[at];
        for (unsigned mask = 1; mask < 256; ++mask) {
            if (std::popcount(mask) < 3) {
                continue;
            }
            if (givesUp()) {
                return std::nullopt;
            }
            trial[at] = static_cast<char>(original ^ static_cast<char>(mask));
            if (std::optional<std::string> repaired = ifPasses()) {
                return repaired;
            }
        }
        trial[at] = original;
    }
    return std::nullopt;
}

std::optional<std::string> RecoverPastDamage(const FormulaBody& body,
                                             const SteppedInflate& inflated,
                                             const std::function<bool()>& stopped,
                                             WorkBudget& budget, ResumeStats* stats,
                                             const UnprovenTails& unproven) {
    if (!body.crc || !body.size || body.endsAtEndOfFile || budget.Spent() ||
        body.data.size() > kLargestResumedMember || *body.size > kLargestResumedBody) {
        return std::nullopt;
    }
    // More than the body's size is never part of it.
    const std::string_view produced =
        std::string_view(inflated.produced).substr(0, static_cast<std::size_t>(*body.size));
    FormulaGapFill gap(produced, *body.size, *body.crc);
    ResumeSearch search;
    // Damage can lie much further before the point where inflating broke than a
    // flipped bit does (random bytes decode for a long while): the search starts at
    // the stream's start, which costs little, as the chains share their ends.
    search.fromBit = 0;
    search.bodySize = *body.size;
    search.stopped = stopped;
    // Output made before the input byte a tail resumes in owes nothing to that tail.
    const auto known = [&](std::uint64_t bit) {
        return inflated.before[std::min<std::size_t>(static_cast<std::size_t>(bit / 8),
                                                     inflated.before.size() - 1)];
    };
    search.wanted = [&](std::uint64_t bit, std::uint64_t start) {
        return gap.Fillable(start, known(bit)) || (unproven.wanted && unproven.wanted(bit, start));
    };
    std::optional<std::string> original;
    SearchResumePoints(
        body.data, search, budget,
        [&](const ResumedTail& tail) {
            const int checked = gap.Proofs();
            original = gap.Prove(tail, known(tail.resumeBit));
            // Every body checked against the CRC is put together and read once: a step
            // a byte. When that cannot be paid for, the search ends here, with nothing.
            if (!budget.Spend(static_cast<std::uint64_t>(gap.Proofs() - checked) * *body.size)) {
                original.reset();
                return true;
            }
            if (!original && unproven.take) {
                unproven.take(tail, known(tail.resumeBit));
            }
            return original.has_value();
        },
        stats);
    return original;
}

std::optional<std::string> MendDamagedBody(const FormulaBody& body, const SteppedInflate& inflated,
                                           const std::function<bool()>& stopped, WorkBudget& budget,
                                           ResumeStats* stats) {
    if (!body.crc) {
        return std::nullopt;
    }
    if (std::optional<std::string> original =
            RecoverPastDamage(body, inflated, stopped, budget, stats)) {
        return original;
    }
    const bool ended = inflated.outcome.stop == InflateStop::kEnded;
    const std::size_t broke = static_cast<std::size_t>(
        std::min<std::uint64_t>(inflated.outcome.consumed, body.data.size()));
    return RepairByFlips(body.data, ended ? body.data.size() : broke, *body.crc, body.size, stopped,
                         budget);
}

}  // namespace qff
