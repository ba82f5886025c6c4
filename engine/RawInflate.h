#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace qff {

// Why InflateRaw stopped.
enum class InflateStop {
    kEnded,          // the stream reached its own end
    kOutputLimit,    // the most output asked for was produced
    kInputStopped,   // the input gave kStopInflating
    kInputEnded,     // the input was over (kNoMoreInput) before the stream ended
    kDataError,      // the stream is damaged after `consumed` input bytes
    kOutputStopped,  // the output handler asked to stop
    kNoInflater,     // the inflater could not be set up (no memory)
};

// What InflateRaw did: why it stopped, the input bytes the inflater took up to that
// point (not counting what it was handed but did not use) and the bytes it produced.
struct InflateOutcome {
    InflateStop stop = InflateStop::kNoInflater;
    std::uint64_t consumed = 0;
    std::uint64_t produced = 0;
};

// Returns of an InflateInput that are not a byte count. kNoMoreInput: the input is
// over, and what the inflater holds is still inflated (a stream may end exactly at the
// end of its bytes). kStopInflating: stop at once (the bytes ran out where no more
// may be read, a read failed, or the user stopped).
inline constexpr std::size_t kNoMoreInput = 0;
inline constexpr std::size_t kStopInflating = SIZE_MAX;

// Fills buffer with at most capacity bytes of the stream and returns how many, or one
// of kNoMoreInput and kStopInflating. Called only when the inflater has used all the
// input it was given.
using InflateInput = std::function<std::size_t(unsigned char* buffer, std::size_t capacity)>;

// Takes the count bytes the inflater just produced (count may be 0); returns false to
// stop. Called after every inflate step.
using InflateOutput = std::function<bool(const unsigned char* data, std::size_t count)>;

// Sizes and limits of one InflateRaw.
struct InflateLimits {
    std::size_t inputPiece = 16384;                  // the largest input request
    std::size_t outputPiece = std::size_t{1} << 16;  // the largest output handed over at once
    std::uint64_t mostOutput = UINT64_MAX;           // stop once this much was produced
};

// Inflates one raw deflate stream (no zlib or gzip wrapper) read piece by piece from
// input, handing every piece of output to output, until the stream ends, mostOutput
// bytes were produced, the input stops or is over, the data is damaged, or output
// asks to stop; a stream that ends in the same step in which output asks to stop
// counts as ended. Memory use is fixed by limits. Failures come back as the stop
// reason (kNoInflater when zlib cannot start); the handlers decide what a stop flag
// or a failed read means. Any thread; one call shares no state with another.
InflateOutcome InflateRaw(const InflateInput& input, const InflateOutput& output,
                          const InflateLimits& limits = {});

}  // namespace qff
