#include "engine/SalvageFormula.h"

#include <zlib.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/AtomicFile.h"
#include "engine/DeflateResume.h"
#include "engine/FileServices.h"
#include "engine/FormulaGapFill.h"
#include "engine/FormulaPrefix.h"
#include "engine/RawInflate.h"

namespace qff {

namespace {

constexpr std::size_t kPiece = 16384;
// The output piece of a repair trial: small, since every trial sets up its buffers.
constexpr std::size_t kTrialPiece = 4096;
// Neighbouring bits tried together: the second bit of a pair lies this close after
// the first.
constexpr std::size_t kPairReach = 16;
// Equal bytes in a row that look like a wiped stretch rather than deflated data.
constexpr std::size_t kBlankRun = 8;

// One inflate of a whole body, bit by bit in step with its input: produced holds the
// output, before[k] how much of it was made before input byte k was read. Output
// made before byte k depends on the bytes before k only, so damage at byte k or later
// cannot have touched it.
struct SteppedInflate {
    std::string produced;
    std::vector<std::size_t> before;
    InflateOutcome outcome;
};

SteppedInflate InflateStepped(std::string_view data) {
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
    result.outcome = InflateRaw(input, output, InflateLimits{1, kPiece * 4, kLargestFormula});
    result.before.push_back(result.produced.size());
    return result;
}

// Whether data inflates to a whole stream whose output passes the CRC (and has the
// size, when one is given); the output goes to produced then.
bool PassesCheck(std::string_view data, std::uint32_t crc, std::optional<std::uint64_t> size,
                 std::string* produced) {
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
    const std::uint64_t most = size ? *size + 1 : kLargestFormula;
    const InflateOutcome outcome = InflateRaw(
        input, output, InflateLimits{std::max<std::size_t>(data.size(), 1), kTrialPiece, most});
    return outcome.stop == InflateStop::kEnded && static_cast<std::uint32_t>(sum) == crc &&
           (!size || count == *size);
}

// Puts back one flipped bit, or two close together, in data[0, reach) so that it
// passes its check; the repaired output, or nothing when no such repair is found
// within the budget.
std::optional<std::string> RepairByFlips(std::string_view data, std::size_t reach,
                                         std::uint32_t crc, std::optional<std::uint64_t> size,
                                         const std::function<bool()>& stopped,
                                         std::chrono::milliseconds budget) {
    std::string trial(data);
    const std::size_t bits = std::min(reach, trial.size()) * 8;
    const auto deadline = std::chrono::steady_clock::now() + budget;
    const auto flip = [&](std::size_t bit) {
        trial[bit / 8] = static_cast<char>(trial[bit / 8] ^ (1 << (bit % 8)));
    };
    const auto outOfTime = [&] {
        return std::chrono::steady_clock::now() >= deadline || (stopped && stopped());
    };
    // The damage usually lies shortly before the point where inflating broke: those
    // bits come first.
    for (std::size_t k = 0; k < bits; ++k) {
        const std::size_t bit = bits - 1 - k;
        if (outOfTime()) {
            return std::nullopt;
        }
        flip(bit);
        if (PassesCheck(trial, crc, size, nullptr)) {
            std::string repaired;
            PassesCheck(trial, crc, size, &repaired);
            return repaired;
        }
        flip(bit);
    }
    for (std::size_t k = 0; k < bits; ++k) {
        const std::size_t first = bits - 1 - k;
        flip(first);
        for (std::size_t second = first + 1; second < bits && second <= first + kPairReach;
             ++second) {
            if (outOfTime()) {
                return std::nullopt;
            }
            flip(second);
            if (PassesCheck(trial, crc, size, nullptr)) {
                std::string repaired;
                PassesCheck(trial, crc, size, &repaired);
                return repaired;
            }
            flip(second);
        }
        flip(first);
    }
    return std::nullopt;
}

// Where the first run of kBlankRun equal bytes 0x00 or 0xFF before `end` starts; end
// when there is none. A wiped sector inflates without any error for as long as it
// lasts (the all-zero code is a valid one), so the damage may start at such a run
// however far before the error it lies. Deflated text hardly ever holds one.
std::size_t FirstBlankRun(std::string_view data, std::size_t end) {
    std::size_t run = 0;
    for (std::size_t i = 0; i < end; ++i) {
        const auto byte = static_cast<unsigned char>(data[i]);
        const bool blank = byte == 0x00 || byte == 0xFF;
        run = blank && i > 0 && data[i - 1] == data[i] ? run + 1 : (blank ? 1 : 0);
        if (run == kBlankRun) {
            return i + 1 - kBlankRun;
        }
    }
    return end;
}

// The original past the damage: its intact start, a forced filling of the gap, and
// the end of the stream decoded from a point after the damage, proven by the CRC.
// Only for a body whose size, CRC-32 and end of stream are known: the tail is placed
// by the size and must end exactly where the member does.
std::optional<std::string> RecoverPastDamage(const FormulaBody& body,
                                             const SteppedInflate& inflated,
                                             const std::function<bool()>& stopped,
                                             std::chrono::milliseconds budget, ResumeStats* stats) {
    if (!body.crc || !body.size || body.endsAtEndOfFile || budget.count() <= 0 ||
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
    search.deadline = std::chrono::steady_clock::now() + budget;
    search.stopped = stopped;
    // Output made before the input byte a tail resumes in owes nothing to that tail.
    const auto known = [&](std::uint64_t bit) {
        return inflated.before[std::min<std::size_t>(static_cast<std::size_t>(bit / 8),
                                                     inflated.before.size() - 1)];
    };
    search.wanted = [&](std::uint64_t bit, std::uint64_t start) {
        return gap.Fillable(start, known(bit));
    };
    std::optional<std::string> original;
    SearchResumePoints(
        body.data, search,
        [&](const ResumedTail& tail) {
            original = gap.Prove(tail, known(tail.resumeBit));
            return original.has_value();
        },
        stats);
    return original;
}

FormulaSalvage Rebuilt(std::string_view bytes, bool checked, const std::function<bool()>& stopped) {
    FormulaRebuildRules rules;
    rules.keepAnnotation = checked;
    rules.stopped = stopped;
    std::optional<std::string> document = RebuildFormulaPrefix(bytes, rules);
    if (!document) {
        return {};
    }
    return {SalvagedFormula::kPartial, std::move(*document)};
}

}  // namespace

FormulaSalvage SalvageDeflatedFormula(const FormulaBody& body, const std::function<bool()>& stopped,
                                      std::chrono::milliseconds budget, ResumeStats* stats) {
    const SteppedInflate inflated = InflateStepped(body.data);
    const InflateStop stop = inflated.outcome.stop;
    const bool ended = stop == InflateStop::kEnded;
    if (ended && body.crc) {
        if (PassesCheck(body.data, *body.crc, std::nullopt, nullptr)) {
            return {SalvagedFormula::kExact, inflated.produced};
        }
    }
    // A stream that ran out where the file ends was cut: all it gave is the original's.
    const bool cut = body.endsAtEndOfFile &&
                     (stop == InflateStop::kInputEnded || stop == InflateStop::kInputStopped);
    if (cut || stop == InflateStop::kOutputLimit || (ended && !body.crc && !body.sizeDisagrees)) {
        return Rebuilt(inflated.produced, true, stopped);
    }
    if (stop == InflateStop::kNoInflater) {
        return {};
    }
    // Damaged: it broke, failed its CRC, or ran out of its bytes inside the file.
    const std::size_t broke = static_cast<std::size_t>(
        std::min<std::uint64_t>(inflated.outcome.consumed, body.data.size()));
    // Decoding past the damage costs about one inflate per code set, whatever the
    // damage: it goes first. Flipped bits cost one inflate per trial.
    if (std::optional<std::string> original =
            RecoverPastDamage(body, inflated, stopped, budget, stats)) {
        return {SalvagedFormula::kExact, std::move(*original)};
    }
    if (body.crc) {
        const std::size_t reach = ended ? body.data.size() : broke;
        if (std::optional<std::string> repaired =
                RepairByFlips(body.data, reach, *body.crc, body.size, stopped, budget)) {
            return {SalvagedFormula::kExact, std::move(*repaired)};
        }
    }
    const std::size_t blank = FirstBlankRun(body.data, broke);
    // Where the damage can start at the earliest: anywhere in a stream that failed its
    // CRC without breaking, unless a wiped stretch shows where.
    const std::size_t reached =
        ended ? (blank == broke ? 0 : blank)
              : std::min(broke > kDamageReach ? broke - kDamageReach : 0, blank);
    if (ended) {
        if (blank == broke) {
            return {};
        }
        return Rebuilt(std::string_view(inflated.produced).substr(0, inflated.before[blank]), false,
                       stopped);
    }
    const std::string_view kept =
        std::string_view(inflated.produced).substr(0, inflated.before[reached]);
    return Rebuilt(kept, false, stopped);
}

SalvagedFormula SalvageFormula(const std::filesystem::path& package,
                               const std::filesystem::path& output, const RecoveredEntry& entry,
                               const std::function<bool()>& stopped) {
    const OpenedPackage opened = OpenPackage(package);
    if (!opened.fd.Valid() || entry.dataOffset >= opened.length) {
        return SalvagedFormula::kNothing;
    }
    const std::uint64_t available = opened.length - entry.dataOffset;
    const std::uint64_t claimed = entry.compressedSize;
    const bool withinFile = claimed != 0 && claimed <= available;
    const std::uint64_t count = withinFile ? claimed : available;
    std::string bytes(static_cast<std::size_t>(std::min<std::uint64_t>(count, kLargestFormula)),
                      '\0');
    bytes.resize(ReadFullAt(opened.fd.Get(), entry.dataOffset, bytes.data(), bytes.size()));
    const std::optional<std::uint32_t> crc =
        entry.crcKnown ? std::optional<std::uint32_t>(entry.crc32) : std::nullopt;
    FormulaSalvage salvage;
    if (!entry.cutShort && claimed != 0 && claimed == entry.uncompressedSize) {
        // Stored: whole when it passes its CRC; cut by the end of the file, what is
        // there is the original's start; when it fails inside the file, the damage may
        // be anywhere.
        const bool passes =
            crc && bytes.size() == claimed &&
            crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(bytes.data()),
                  static_cast<uInt>(bytes.size())) == *crc;
        if (passes) {
            salvage = {SalvagedFormula::kExact, bytes};
        } else if (!withinFile || !crc) {
            salvage = Rebuilt(bytes, true, stopped);
        }
    } else {
        FormulaBody body;
        body.data = bytes;
        body.crc = crc;
        if (entry.uncompressedSize != 0 && !entry.cutShort) {
            body.size = entry.uncompressedSize;
        }
        body.endsAtEndOfFile = !withinFile || claimed == available;
        body.sizeDisagrees = entry.sizeDisagrees;
        salvage = SalvageDeflatedFormula(body, stopped);
    }
    if (salvage.kind == SalvagedFormula::kNothing || !WriteWholeFile(output, salvage.document)) {
        return SalvagedFormula::kNothing;
    }
    return salvage.kind;
}

}  // namespace qff
