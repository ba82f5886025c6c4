#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/DeflateResume.h"
#include "engine/RawInflate.h"
#include "engine/WorkBudget.h"

namespace qff {

// The most a damaged deflated body is inflated to while it is mended: XML members of
// a formula package are a few kilobytes, so anything beyond this is not one of them.
inline constexpr std::size_t kLargestMendedBody = std::size_t{32} << 20;

// What the searches for the original of one damaged formula body may do together, in
// steps (WorkBudget: a byte through zlib's inflater; RepairByFlips and
// SearchResumePoints say what else costs how many). Counted over the searches of the
// engine tests: the costliest that must succeed is one overwritten byte near the start
// of a 333-byte stream (sum.odf), found after 413 million steps, nearly all of them
// trials of flipped bits; a 28 KB body decoded past a burst took 46 million. A search
// that finds nothing in a 6.8 KB stream spends all of it, in about 0.6 s of processor
// time on a test machine with other builds running (about 1,000 steps a microsecond).
inline constexpr std::uint64_t kRepairWork = 600'000'000;

// What one deflated body gives: the compressed bytes of a member, and the check they
// were made against.
struct FormulaBody {
    std::string_view data;              // the member's compressed bytes
    std::optional<std::uint32_t> crc;   // the CRC-32 the package gives, when it does
    std::optional<std::uint64_t> size;  // the uncompressed size, when it is trusted
    // The bytes end where the file ends: a stream that runs out there was cut, and what
    // it gave before is the original's.
    bool endsAtEndOfFile = false;
    // The stream gives another size than the package recorded: even a stream that ends
    // cleanly is damaged then, when no CRC-32 can tell.
    bool sizeDisagrees = false;
};

// One inflate of a whole body, bit by bit in step with its input: produced holds the
// output, before[k] how much of it was made before input byte k was read. Output
// made before byte k depends on the bytes before k only, so damage at byte k or later
// cannot have touched it.
struct SteppedInflate {
    std::string produced;
    std::vector<std::size_t> before;
    InflateOutcome outcome;
};

// Inflates data byte by byte, to at most most bytes. Any thread.
SteppedInflate InflateStepped(std::string_view data, std::uint64_t most = kLargestMendedBody);

// Whether data inflates to a whole stream whose output passes the CRC (and has the
// size, when one is given); the output goes to produced then (when given). Any thread.
bool PassesCheck(std::string_view data, std::uint32_t crc, std::optional<std::uint64_t> size,
                 std::string* produced);

// Puts back one flipped bit, two close together, or one overwritten byte, in
// data[0, reach) so that it passes its check (a trial passes by chance once in 2^32,
// fewer when the size is known); the repaired output, or nothing when no such repair
// is found or once stopped returns true. Every trial draws on budget what its inflate
// cost (the bytes read and made, and the set-up); the search gives up at the first
// trial budget cannot pay for, whether or not that trial passed. Any thread.
std::optional<std::string> RepairByFlips(std::string_view data, std::size_t reach,
                                         std::uint32_t crc, std::optional<std::uint64_t> size,
                                         const std::function<bool()>& stopped, WorkBudget& budget);

// Resumed tails that no forced filling proves, for a caller that makes something else
// of them: wanted says which are worth decoding (bit: where the tail resumes; start:
// its body offset), take gets each such tail with how many leading bytes of the
// stepped inflate that tail leaves untouched.
struct UnprovenTails {
    std::function<bool(std::uint64_t bit, std::uint64_t start)> wanted;
    std::function<void(const ResumedTail& tail, std::uint64_t known)> take;
};

// The original past the damage: its intact start, a forced filling of the gap
// (FormulaGapFill), and the end of the stream decoded from a point after the damage
// (SearchResumePoints), proven by the CRC. Only for a body whose size and CRC-32 are
// known and whose stream does not run to the end of the file: the tail is placed by
// the size and must end exactly where the member does. inflated is InflateStepped of
// body.data. Tails that are not proven go to unproven (when it wants them). Draws on
// budget as SearchResumePoints does, and gives up where it does or once stopped returns
// true. stats, when given, counts the search. Any thread.
std::optional<std::string> RecoverPastDamage(const FormulaBody& body,
                                             const SteppedInflate& inflated,
                                             const std::function<bool()>& stopped,
                                             WorkBudget& budget, ResumeStats* stats = nullptr,
                                             const UnprovenTails& unproven = {});

// The original of a damaged body (one whose stream broke, failed its CRC or ran out of
// its bytes inside the file): RecoverPastDamage first (about one inflate per code set,
// whatever the damage), then RepairByFlips over the bytes up to where inflating broke
// (all of them for a stream that ended), both drawing on budget in turn while stopped()
// stays false. inflated is InflateStepped of body.data. Nothing when neither proves
// it, or the body has no CRC-32. Any thread.
std::optional<std::string> MendDamagedBody(const FormulaBody& body, const SteppedInflate& inflated,
                                           const std::function<bool()>& stopped, WorkBudget& budget,
                                           ResumeStats* stats = nullptr);

}  // namespace qff
