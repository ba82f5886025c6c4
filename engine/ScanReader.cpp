/*
 * Finds ZIP signatures ("PK" followed by one of two two-byte tails) and reads bytes at any offset
 * for the local-header scan. FindSignature searches one span in memory. It picks an AVX2, SSE2 or
 * plain byte loop once per process, and each vector loop passes its leftover positions to the byte
 * loop. ScanReader keeps one window over the source: either the source's own memory or a buffer
 * that Fill reloads whenever Read or Find needs a position outside it. Find hands each window to
 * FindSignature and then slides on, keeping 3 bytes of overlap.
 */
#include "engine/ScanReader.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define QFF_SCAN_X86 1
#endif

namespace qff {

namespace {

// Needs 4 readable bytes at p; passing the same pair twice tests just one tail.
bool MatchesAt(const unsigned char* p, unsigned char c, unsigned char d, unsigned char e,
               unsigned char f) {
    return p[0] == 'P' && p[1] == 'K' && ((p[2] == c && p[3] == d) || (p[2] == e && p[3] == f));
}

std::size_t FindScalar(const unsigned char* data, std::size_t from, std::size_t count,
                       unsigned char c, unsigned char d, unsigned char e, unsigned char f) {
    // The test is written as i + 4 <= count so that a count below 4 examines nothing and cannot
    // underflow; with count 10 the loop tests positions from through 6.
    for (std::size_t i = from; i + 4 <= count; ++i) {
        if (MatchesAt(data + i, c, d, e, f)) {
            return i;
        }
    }
    return count;
}

#ifdef QFF_SCAN_X86
// The vector loops look for the last two signature bytes first: in the data a scan
// meets (random bytes, runs of zeros or of one letter) the pair is rare, so only its
// few candidates are checked for "PK" one by one. Bit j of a candidate mask stands for
// position i + j; checking the bits from the lowest keeps positions in order.
std::size_t FirstConfirmed(const unsigned char* data, std::size_t i, std::uint64_t mask) {
    while (mask != 0) {
        const auto j = static_cast<std::size_t>(__builtin_ctzll(mask));
        // A set bit only says that bytes j + 2 and j + 3 match the tail; the vector loops' bounds
        // keep bytes j and j + 1 inside count.
        if (data[i + j] == 'P' && data[i + j + 1] == 'K') {
            return j;
        }
        mask &= mask - 1;
    }
    // 64 lies past every bit of a mask, so callers read it as no confirmed hit and go on to the
    // next block.
    return 64;
}

template <bool kTwo>
std::size_t FindSse2(const unsigned char* data, std::size_t count, unsigned char c, unsigned char d,
                     unsigned char e, unsigned char f) {
    const __m128i vc = _mm_set1_epi8(static_cast<char>(c));
    const __m128i vd = _mm_set1_epi8(static_cast<char>(d));
    const __m128i ve = _mm_set1_epi8(static_cast<char>(e));
    const __m128i vf = _mm_set1_epi8(static_cast<char>(f));
    std::size_t i = 0;
    // The loads reach byte i + 18, hence i + 19 <= count; each turn covers positions i to i + 15.
    for (; i + 19 <= count; i += 16) {
        const __m128i b2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i + 2));
        const __m128i b3 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i + 3));
        __m128i tail = _mm_and_si128(_mm_cmpeq_epi8(b2, vc), _mm_cmpeq_epi8(b3, vd));
        if constexpr (kTwo) {
            tail =
                _mm_or_si128(tail, _mm_and_si128(_mm_cmpeq_epi8(b2, ve), _mm_cmpeq_epi8(b3, vf)));
        }
        const auto mask = static_cast<std::uint64_t>(_mm_movemask_epi8(tail));
        if (mask != 0) {
            const std::size_t j = FirstConfirmed(data, i, mask);
            if (j < 64) {
                return i + j;
            }
        }
    }
    // The byte loop resumes at i, so no position is skipped: with count 40 the loop stops at i 32
    // and the byte loop tests 32 through 36.
    return FindScalar(data, i, count, c, d, e, f);
}

// The same with 64 positions per loop turn.
template <bool kTwo>
__attribute__((target("avx2"))) std::size_t FindAvx2(const unsigned char* data, std::size_t count,
                                                     unsigned char c, unsigned char d,
                                                     unsigned char e, unsigned char f) {
    const __m256i vc = _mm256_set1_epi8(static_cast<char>(c));
    const __m256i vd = _mm256_set1_epi8(static_cast<char>(d));
    const __m256i ve = _mm256_set1_epi8(static_cast<char>(e));
    const __m256i vf = _mm256_set1_epi8(static_cast<char>(f));
    std::size_t i = 0;
    // The highest load ends at i + 66, hence i + 67 <= count; lo covers positions i to i + 31 and
    // hi covers i + 32 to i + 63.
    for (; i + 67 <= count; i += 64) {
        const unsigned char* at = data + i;
        const __m256i lo2 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 2));
        const __m256i lo3 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 3));
        const __m256i hi2 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 34));
        const __m256i hi3 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 35));
        __m256i lo = _mm256_and_si256(_mm256_cmpeq_epi8(lo2, vc), _mm256_cmpeq_epi8(lo3, vd));
        __m256i hi = _mm256_and_si256(_mm256_cmpeq_epi8(hi2, vc), _mm256_cmpeq_epi8(hi3, vd));
        if constexpr (kTwo) {
            lo = _mm256_or_si256(
                lo, _mm256_and_si256(_mm256_cmpeq_epi8(lo2, ve), _mm256_cmpeq_epi8(lo3, vf)));
            hi = _mm256_or_si256(
                hi, _mm256_and_si256(_mm256_cmpeq_epi8(hi2, ve), _mm256_cmpeq_epi8(hi3, vf)));
        }
        // testz of a value with itself is 1 only when every bit is zero, so masks are built only
        // for blocks that hold a candidate.
        if (_mm256_testz_si256(_mm256_or_si256(lo, hi), _mm256_or_si256(lo, hi)) == 0) {
            // hi is shifted up by 32 so that bit j still stands for position i + j.
            const std::uint64_t mask =
                static_cast<std::uint32_t>(_mm256_movemask_epi8(lo)) |
                (static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(hi)))
                 << 32);
            const std::size_t j = FirstConfirmed(data, i, mask);
            if (j < 64) {
                return i + j;
            }
        }
    }
    return FindScalar(data, i, count, c, d, e, f);
}

using FindFunction = std::size_t (*)(const unsigned char*, std::size_t, unsigned char,
                                     unsigned char, unsigned char, unsigned char);

struct FindFunctions {
    FindFunction one;
    FindFunction two;
};

FindFunctions ChooseFind() {
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2")) {
        return {FindAvx2<false>, FindAvx2<true>};
    }
    return {FindSse2<false>, FindSse2<true>};
}
#endif

}  // namespace

std::size_t FindSignature(const unsigned char* data, std::size_t count, unsigned char third,
                          unsigned char fourth, unsigned char otherThird,
                          unsigned char otherFourth) {
#ifdef QFF_SCAN_X86
    // A function-local static is initialized once, so the processor is queried only on the first
    // call. With equal pairs, the one-pair loops find the same positions with half the
    // comparisons.
    static const FindFunctions find = ChooseFind();
    const bool two = third != otherThird || fourth != otherFourth;
    return (two ? find.two : find.one)(data, count, third, fourth, otherThird, otherFourth);
#else
    return FindScalar(data, 0, count, third, fourth, otherThird, otherFourth);
#endif
}

ScanReader::ScanReader(ByteSource& source, std::uint64_t length, std::size_t capacity)
    : source_(source), length_(length) {
    // A nonempty Whole makes that span the window. buffer_ then stays empty, so Fill never reads,
    // and a length beyond the span is cut to its size.
    const std::span<const unsigned char> whole = source.Whole();
    if (!whole.empty()) {
        length_ = std::min<std::uint64_t>(length_, whole.size());
        window_ = whole.data();
        windowLength_ = static_cast<std::size_t>(length_);
        return;
    }
    // A window larger than the bytes holds nothing more.
    buffer_.resize(std::max<std::size_t>(
        static_cast<std::size_t>(std::min<std::uint64_t>(capacity, length)), 16));
    // windowLength_ starts at 0, so the first access fills. The floor of 16 keeps buffer_ nonempty
    // even for length 0, which Fill relies on to tell this case from an in-memory source.
    window_ = buffer_.data();
}

bool ScanReader::Fill(std::uint64_t offset) {
    if (buffer_.empty()) {
        return false;  // all the bytes are in the window already
    }
    windowStart_ = offset;
    windowLength_ = 0;
    // Reads at most one buffer and never past length_. With buffer 16, length 40 and offset 30, 10
    // bytes are wanted; an offset at or past the end wants 0.
    const std::uint64_t wanted64 =
        std::min<std::uint64_t>(buffer_.size(), length_ - std::min(offset, length_));
    const auto wanted = static_cast<std::size_t>(wanted64);
    // ReadAt may return fewer bytes than asked for, so reading goes on until the window is full or
    // a read returns nothing.
    while (windowLength_ < wanted) {
        const std::size_t got = source_.ReadAt(
            offset + windowLength_, reinterpret_cast<std::byte*>(buffer_.data() + windowLength_),
            wanted - windowLength_);
        if (got == 0) {
            // The source ended early (shrunk, or a read error): the file ends here.
            length_ = offset + windowLength_;
            break;
        }
        windowLength_ += got;
    }
    return windowLength_ > 0;
}

void ScanReader::Read(std::uint64_t offset, unsigned char* out, std::size_t count) {
    if (count == 0) {
        return;  // out may be null then (an empty name)
    }
    // Zeroing first means anything past length_, or left unread by a failed fill, comes back as
    // zeros.
    std::memset(out, 0, count);
    while (count > 0 && offset < length_) {
        // In the in-memory case every offset below length_ is inside, so Fill is not reached
        // there.
        const bool inside = offset >= windowStart_ && offset < windowStart_ + windowLength_;
        if (!inside && !Fill(offset)) {
            return;
        }
        const auto skip = static_cast<std::size_t>(offset - windowStart_);
        const std::size_t take = std::min(count, windowLength_ - skip);
        std::memcpy(out, window_ + skip, take);
        out += take;
        offset += take;
        count -= take;
    }
}

std::optional<ScanReader::Hit> ScanReader::Find(std::uint64_t from, unsigned char third,
                                                unsigned char fourth, unsigned char otherThird,
                                                unsigned char otherFourth,
                                                const std::atomic<int>& jobRunning,
                                                std::uint64_t limit) {
    // length_ is checked again in the loop condition because a Fill can shorten it.
    const std::uint64_t end = std::min(length_, limit);
    // Invariant: every position below from has been examined and did not match.
    while (from + 4 <= end && from + 4 <= length_) {
        if (jobRunning.load(std::memory_order_relaxed) == 0) {
            return std::nullopt;
        }
        const bool inside = from >= windowStart_ && from + 4 <= windowStart_ + windowLength_;
        // A window under 4 bytes means the source ended within 3 bytes of from, so no signature
        // can start there.
        if (!inside && (!Fill(from) || windowLength_ < 4)) {
            return std::nullopt;
        }
        const auto skip = static_cast<std::size_t>(from - windowStart_);
        // Only positions whose 4 bytes end by `limit` count.
        const std::size_t available = static_cast<std::size_t>(
            std::min<std::uint64_t>(windowLength_ - skip, std::min(length_, limit) - from));
        // available counts bytes, not positions. With limit 100 and from 90, only positions 90 to
        // 96 are tried, even when the window is larger.
        const std::size_t index =
            FindSignature(window_ + skip, available, third, fourth, otherThird, otherFourth);
        if (index < available) {
            const unsigned char* at = window_ + skip + index;
            // second is false whenever the first pair matches, so with equal pairs a hit counts as
            // the first.
            return Hit{from + index, !(at[2] == third && at[3] == fourth)};
        }
        // The last 3 bytes of the window start positions not yet examined.
        from = windowStart_ + windowLength_ - 3;
    }
    // A window from 0 to 16 with no hit resumes at 13. When limit cut a window short, the next
    // from lies past limit - 4 and the loop ends.
    return std::nullopt;
}

}  // namespace qff
