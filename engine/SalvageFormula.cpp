#include "engine/SalvageFormula.h"

#include <zlib.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/AtomicFile.h"
#include "engine/ClosingRunFill.h"
#include "engine/DeflateResume.h"
#include "engine/FormulaCheck.h"
#include "engine/FormulaPrefix.h"
#include "engine/MemberBytes.h"
#include "engine/MendDeflated.h"
#include "engine/RawInflate.h"
#include "engine/StoredFlips.h"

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

// A stored body: whole when it passes its CRC, as it is or once a flipped bit or two
// in one byte are put back or its closing run is filled; cut by the end of the file,
// what is there is the original's start; wiped from some point on, what lies before
// that. Damage elsewhere, or a body without a CRC-32, leaves nothing known to be good.
FormulaSalvage SalvageStored(std::string_view bytes, std::uint64_t claimed,
                             const RecoveredEntry& entry, bool withinFile,
                             const std::function<bool()>& stopped) {
    const bool whole = bytes.size() == claimed;
    const bool known = entry.crcKnown;
    const std::uint32_t crc = entry.crc32;
    if (known && whole) {
        const auto actual = static_cast<std::uint32_t>(
            crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(bytes.data()),
                  static_cast<uInt>(bytes.size())));
        if (actual == crc) {
            return {SalvagedFormula::kExact, std::string(bytes)};
        }
        if (std::optional<std::string> repaired = RepairStoredByFlips(bytes, crc)) {
            if (IsWholeMathDocument(*repaired)) {
                return {SalvagedFormula::kExact, std::move(*repaired)};
            }
        }
    }
    if (known) {
        if (std::optional<std::string> original = FillClosingRun(bytes, claimed, crc)) {
            return {SalvagedFormula::kExact, std::move(*original)};
        }
    }
    if (!withinFile) {
        return Rebuilt(bytes, true, stopped);
    }
    // Text holds no NUL and UTF-8 no 0xFF: such a run is where the body was wiped.
    const std::size_t blank = FirstBlankRun(bytes, bytes.size());
    if (blank == bytes.size()) {
        return {};
    }
    return Rebuilt(bytes.substr(0, blank), false, stopped);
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
    // Without any CRC-32, a stream that ends cleanly is the original only when it makes
    // a whole formula document of the size recorded (when one is).
    if (ended && !body.crc && !body.sizeDisagrees &&
        (!body.size || *body.size == inflated.produced.size()) &&
        IsWholeMathDocument(inflated.produced)) {
        return {SalvagedFormula::kWholeStream, inflated.produced};
    }
    // A stream that ran out where the file ends was cut: all it gave is the original's.
    const bool cut = body.endsAtEndOfFile &&
                     (stop == InflateStop::kInputEnded || stop == InflateStop::kInputStopped);
    if (cut) {
        if (body.crc) {
            if (std::optional<std::string> original =
                    FillClosingRun(inflated.produced, body.size, *body.crc)) {
                return {SalvagedFormula::kExact, std::move(*original)};
            }
        }
        return Rebuilt(inflated.produced, true, stopped);
    }
    if (stop == InflateStop::kNoInflater) {
        return {};
    }
    // Damaged: it broke, failed its CRC, ran out of its bytes inside the file, made more
    // than a formula can be, or ended cleanly with nothing to prove it.
    const std::size_t broke = static_cast<std::size_t>(
        std::min<std::uint64_t>(inflated.outcome.consumed, body.data.size()));
    if (std::optional<std::string> original =
            MendDamagedBody(body, inflated, stopped, budget, stats)) {
        return {SalvagedFormula::kExact, std::move(*original)};
    }
    if (body.crc) {
        if (std::optional<std::string> original =
                FillClosingRun(inflated.produced, body.size, *body.crc)) {
            return {SalvagedFormula::kExact, std::move(*original)};
        }
    }
    // Only a wiped stretch shows where the damage begins: output made before it owes
    // nothing to it. Anywhere else the damage may lie any distance before the point
    // where inflating noticed it, so no part of the output is known to be good.
    const std::size_t blank = FirstBlankRun(body.data, broke);
    if (blank == broke) {
        return {};
    }
    return Rebuilt(std::string_view(inflated.produced).substr(0, inflated.before[blank]), false,
                   stopped);
}

SalvagedFormula SalvageFormula(const PackageSource& package, const std::filesystem::path& output,
                               const RecoveredEntry& entry, const std::function<bool()>& stopped,
                               WorkBudget budget) {
    const std::optional<MemberBytes> read = ReadMemberBytes(package, entry, kLargestFormula);
    if (!read) {
        return SalvagedFormula::kNothing;
    }
    const std::string& bytes = read->bytes;
    const std::uint64_t claimed = entry.compressedSize;
    FormulaSalvage salvage;
    if (!entry.cutShort && claimed != 0 && claimed == entry.uncompressedSize) {
        salvage = SalvageStored(bytes, claimed, entry, read->withinFile, stopped);
    } else {
        salvage = SalvageDeflatedFormula(DeflatedBodyOf(entry, *read), stopped, budget);
    }
    if (salvage.kind == SalvagedFormula::kNothing || !WriteWholeFile(output, salvage.document)) {
        return SalvagedFormula::kNothing;
    }
    return salvage.kind;
}

}  // namespace qff
