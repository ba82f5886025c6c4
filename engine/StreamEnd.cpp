#include "engine/StreamEnd.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <vector>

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
    z_stream stream{};
    if (offset >= reader.Length() || inflateInit2(&stream, -15) != Z_OK) {
        return end;
    }
    std::vector<unsigned char> input(kInputPiece);
    std::vector<unsigned char> output(kOutputPiece);
    std::uint64_t next = offset;  // file position of the next input byte to hand over
    while (true) {
        if (stream.avail_in == 0) {
            if (next >= reader.Length() || jobRunning.load(std::memory_order_relaxed) == 0 ||
                budget.input == 0) {
                break;  // the file ends inside the stream, the user stopped, or enough
            }
            const auto take = static_cast<std::size_t>(
                std::min<std::uint64_t>({kInputPiece, reader.Length() - next, budget.input}));
            budget.input -= take;
            reader.Read(next, input.data(), take);
            stream.next_in = input.data();
            stream.avail_in = static_cast<uInt>(take);
            next += take;
        }
        stream.next_out = output.data();
        stream.avail_out = static_cast<uInt>(output.size());
        const int result = inflate(&stream, Z_NO_FLUSH);
        const std::uint64_t made = output.size() - stream.avail_out;
        end.produced += made;
        budget.output -= std::min(budget.output, made);
        if (result == Z_STREAM_END) {
            end.ended = end.produced <= kLargestMeasured;
            break;
        }
        if (end.produced > kLargestMeasured || budget.output == 0) {
            break;
        }
        if (result != Z_OK && !(result == Z_BUF_ERROR && stream.avail_in == 0)) {
            break;  // a data error: the stream breaks here
        }
    }
    end.consumed = (next - offset) - stream.avail_in;
    inflateEnd(&stream);
    return end;
}

}  // namespace qff
