#include "engine/StreamEnd.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstdint>

#include "engine/RawInflate.h"

namespace qff {

namespace {

constexpr std::size_t kInputPiece = 16384;
constexpr std::size_t kOutputPiece = 1 << 16;

constexpr std::uint64_t kLargestMeasured = UINT32_MAX;
constexpr std::uint64_t kSpareInput = std::uint64_t{64} << 20;
constexpr std::uint64_t kMostOutput = std::uint64_t{8} << 30;

}  // namespace

MeasureBudget BudgetFor(std::uint64_t length) {
    return {2 * length + kSpareInput, kMostOutput};
}

StreamEnd FindStreamEnd(ScanReader& reader, std::uint64_t offset,
                        const std::atomic<int>& jobRunning, MeasureBudget& budget) {
    StreamEnd end;
    if (offset >= reader.Length()) {
        return end;
    }
    std::uint64_t next = offset;  // file position of the next input byte to hand over
    const auto input = [&](unsigned char* buffer, std::size_t capacity) {
        if (jobRunning.load(std::memory_order_relaxed) == 0) {
            return kStopInflating;  // the user stopped
        }
        if (next >= reader.Length()) {
            // The file is over, but what the inflater holds is still inflated: a stream
            // may end exactly at the end of the file.
            return kNoMoreInput;
        }
        if (budget.input == 0) {
            return kStopInflating;  // enough measuring for one scan
        }
        const auto take = static_cast<std::size_t>(
            std::min<std::uint64_t>({capacity, reader.Length() - next, budget.input}));
        budget.input -= take;
        reader.Read(next, buffer, take);
        next += take;
        return take;
    };
    std::uint64_t produced = 0;
    uLong crc = crc32(0L, Z_NULL, 0);
    const auto output = [&](const unsigned char* data, std::size_t count) {
        produced += count;
        if (count != 0) {
            crc = crc32(crc, data, static_cast<uInt>(count));
        }
        budget.output -= std::min<std::uint64_t>(budget.output, count);
        return produced <= kLargestMeasured && budget.output != 0;
    };
    const InflateOutcome outcome =
        InflateRaw(input, output, InflateLimits{kInputPiece, kOutputPiece, UINT64_MAX});
    end.ended = outcome.stop == InflateStop::kEnded && outcome.produced <= kLargestMeasured;
    end.consumed = outcome.consumed;
    end.produced = outcome.produced;
    end.crc = static_cast<std::uint32_t>(crc);
    return end;
}

}  // namespace qff
