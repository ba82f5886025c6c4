#include "engine/StreamEnd.h"

#include <zlib.h>

#include <algorithm>
#include <vector>

namespace qff {

namespace {

constexpr std::size_t kInputPiece = 16384;
constexpr std::size_t kOutputPiece = 1 << 16;

}  // namespace

StreamEnd FindStreamEnd(ScanReader& reader, std::uint64_t offset,
                        const std::atomic<int>& jobRunning) {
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
            if (next >= reader.Length() || jobRunning.load(std::memory_order_relaxed) == 0) {
                break;  // the file ends inside the stream, or the user stopped
            }
            const auto take = static_cast<std::size_t>(
                std::min<std::uint64_t>(kInputPiece, reader.Length() - next));
            reader.Read(next, input.data(), take);
            stream.next_in = input.data();
            stream.avail_in = static_cast<uInt>(take);
            next += take;
        }
        stream.next_out = output.data();
        stream.avail_out = static_cast<uInt>(output.size());
        const int result = inflate(&stream, Z_NO_FLUSH);
        end.produced += output.size() - stream.avail_out;
        if (result == Z_STREAM_END) {
            end.ended = true;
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
