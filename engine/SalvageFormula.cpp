#include "engine/SalvageFormula.h"

#include <zlib.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/AtomicFile.h"
#include "engine/DeflateResume.h"
#include "engine/FormulaPrefix.h"
#include "engine/MemberBytes.h"
#include "engine/MendDeflated.h"
#include "engine/RawInflate.h"

namespace qff {

namespace {

// Equal bytes in a row that look like a wiped stretch rather than deflated data.
constexpr std::size_t kBlankRun = 8;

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
                                      WorkBudget budget, ResumeStats* stats) {
    const SteppedInflate inflated = InflateStepped(body.data, kLargestFormula);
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
    if (std::optional<std::string> original =
            MendDamagedBody(body, inflated, stopped, budget, stats)) {
        return {SalvagedFormula::kExact, std::move(*original)};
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
                               const std::function<bool()>& stopped, WorkBudget budget) {
    const std::optional<MemberBytes> read = ReadMemberBytes(package, entry, kLargestFormula);
    if (!read) {
        return SalvagedFormula::kNothing;
    }
    const std::string& bytes = read->bytes;
    const std::uint64_t claimed = entry.compressedSize;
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
        } else if (!read->withinFile || !crc) {
            salvage = Rebuilt(bytes, true, stopped);
        }
    } else {
        salvage = SalvageDeflatedFormula(DeflatedBodyOf(entry, *read), stopped, budget);
    }
    if (salvage.kind == SalvagedFormula::kNothing || !WriteWholeFile(output, salvage.document)) {
        return SalvagedFormula::kNothing;
    }
    return salvage.kind;
}

}  // namespace qff
