/*
 * Inflates a raw deflate stream through zlib in fixed-size pieces: bytes are pulled from the input
 * callback only after zlib has used all it was given, and each inflate step's output goes straight
 * to the output callback. The Inflater wrapper owns the z_stream, so every return from InflateRaw
 * ends it. The loop stops on the first condition met, and the stop reason is checked in a fixed
 * order.
 */
#include "engine/RawInflate.h"

#include <zlib.h>

#include <algorithm>
#include <vector>

namespace qff {

namespace {

// Window bits of a raw deflate stream: 32 KiB window, no header or trailer.
constexpr int kRawDeflate = -15;

// Ends the inflater however InflateRaw returns.
class Inflater {
  public:
    // ready_ is true only when inflateInit2 succeeded, so the destructor never ends a stream that
    // was not set up.
    Inflater() { ready_ = inflateInit2(&stream_, kRawDeflate) == Z_OK; }
    ~Inflater() {
        if (ready_) {
            inflateEnd(&stream_);
        }
    }
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;

    bool Ready() const { return ready_; }
    z_stream& Stream() { return stream_; }

  private:
    // Zero-initialised, so the allocator fields are null and zlib uses its default allocators.
    z_stream stream_{};
    bool ready_ = false;
};

}  // namespace

InflateOutcome InflateRaw(const InflateInput& input, const InflateOutput& output,
                          const InflateLimits& limits) {
    InflateOutcome outcome;
    Inflater inflater;
    if (!inflater.Ready()) {
        // The outcome still holds its default stop, kNoInflater.
        return outcome;
    }
    z_stream& stream = inflater.Stream();
    std::vector<unsigned char> in(limits.inputPiece);
    std::vector<unsigned char> out(limits.outputPiece);
    std::uint64_t fed = 0;
    bool inputOver = false;
    while (true) {
        if (outcome.produced >= limits.mostOutput) {
            outcome.stop = InflateStop::kOutputLimit;
            break;
        }
        if (stream.avail_in == 0 && !inputOver) {
            const std::size_t got = input(in.data(), in.size());
            if (got == kStopInflating) {
                outcome.stop = InflateStop::kInputStopped;
                break;
            }
            inputOver = got == kNoMoreInput;
            stream.next_in = in.data();
            stream.avail_in = static_cast<uInt>(got);
            fed += got;
        }
        // Caps room by the output still allowed: with outputPiece 65536, mostOutput 100000 and
        // 65536 produced, room is 34464, so produced never passes mostOutput.
        const auto room = static_cast<std::size_t>(
            std::min<std::uint64_t>(out.size(), limits.mostOutput - outcome.produced));
        stream.next_out = out.data();
        stream.avail_out = static_cast<uInt>(room);
        const int result = inflate(&stream, Z_NO_FLUSH);
        const std::size_t made = room - stream.avail_out;
        outcome.produced += made;
        // Runs before the result is checked, so the last bytes reach the handler even when the
        // stream ends in this step.
        const bool more = output(out.data(), made);
        if (result == Z_STREAM_END) {
            outcome.stop = InflateStop::kEnded;
            break;
        }
        if (!more) {
            outcome.stop = InflateStop::kOutputStopped;
            break;
        }
        if (result == Z_OK) {
            continue;
        }
        if (result == Z_BUF_ERROR && stream.avail_in == 0) {
            if (!inputOver) {
                continue;  // it wants more input
            }
            outcome.stop = InflateStop::kInputEnded;
            break;
        }
        outcome.stop = InflateStop::kDataError;
        break;
    }
    // Input that was handed over but not used is not counted as consumed.
    outcome.consumed = fed - stream.avail_in;
    return outcome;
}

}  // namespace qff
