#pragma once

#include <atomic>
#include <cstdint>

#include "engine/ScanReader.h"

namespace qff {

// What inflating a raw deflate stream from some offset showed about its length.
struct StreamEnd {
    bool ended = false;          // the stream reached its own end
    std::uint64_t consumed = 0;  // bytes of input up to the end, or up to the break
    std::uint64_t produced = 0;  // bytes it inflates to, up to the same point
    std::uint32_t crc = 0;       // CRC-32 of those bytes
};

// How much measuring one scan may still do, so that no package makes the scan slower
// than a few plain inflates of itself: input bytes handed to the inflater and bytes
// it produces, over all the members measured.
struct MeasureBudget {
    std::uint64_t input = 0;
    std::uint64_t output = 0;
};

// The budget of a scan of a file of length bytes: every byte inflated twice over, and
// at most 8 GiB of output, plus room for a few large members.
MeasureBudget BudgetFor(std::uint64_t length);

// Inflates the raw deflate stream that starts at offset of reader until the stream
// ends by itself, a data error breaks it, or the bytes of the file run out; the
// output is thrown away as it is made, so memory use is fixed. A stream whose last
// byte is the last byte of the file ends. ended is false when the stream broke or ran
// into the end of the file before its end, when it would inflate to 4 GiB or
// more (no size field can say that), when budget ran out (what was spent is taken from
// it), and when jobRunning was cleared on the way (it is read once per input piece).
// Worker thread.
StreamEnd FindStreamEnd(ScanReader& reader, std::uint64_t offset,
                        const std::atomic<int>& jobRunning, MeasureBudget& budget);

}  // namespace qff
