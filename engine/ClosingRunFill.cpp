#include "engine/ClosingRunFill.h"

#include <zlib.h>

#include <vector>

#include "engine/TagCursor.h"

namespace qff {

namespace {

// CRC-32 of bytes continued from start (zlib gives the initial value, not start, for
// an empty view whose data is null).
std::uint32_t Crc(std::uint32_t start, std::string_view bytes) {
    if (bytes.empty()) {
        return start;
    }
    return static_cast<std::uint32_t>(crc32(start, reinterpret_cast<const Bytef*>(bytes.data()),
                                            static_cast<uInt>(bytes.size())));
}

// Walks the markup of decoded up to the first that does not read as a tag (or the end
// of the root), handing seen(offset, the CRC-32 of decoded[0, offset), the elements
// open there, the length of their closing run) the start of each piece of markup and
// the end of the root: the points where a closing run may take over. Then hands
// text(from, to, the CRC-32 of decoded[0, from), open, length) the stretch after the
// last markup read, up to where reading stopped, unless the root closed.
template <typename Seen, typename Text>
void WalkTagEnds(std::string_view decoded, const Seen& seen, const Text& text) {
    std::vector<std::string_view> open;
    std::uint64_t closingLength = 0;
    std::uint32_t crc = Crc(0, {});
    std::size_t summed = 0;
    const auto reach = [&](std::size_t offset) {
        crc = Crc(crc, decoded.substr(summed, offset - summed));
        summed = offset;
    };
    // Where the last markup read ends, and the CRC-32 of what lies before that.
    std::size_t lastEnd = 0;
    std::uint32_t crcAtLastEnd = crc;
    xml::TagCursor cursor(decoded);
    while (cursor.Next()) {
        const xml::Tag& tag = cursor.Current();
        reach(tag.from);
        if (!open.empty()) {
            seen(tag.from, crc, open, closingLength);
        }
        if (tag.kind == xml::Tag::Kind::kEnd) {
            if (open.empty() || open.back() != tag.name) {
                if (!open.empty()) {
                    text(lastEnd, tag.from, crcAtLastEnd, open, closingLength);
                }
                return;
            }
            open.pop_back();
            closingLength -= tag.name.size() + 3;
        } else if (tag.kind == xml::Tag::Kind::kStart) {
            open.push_back(tag.name);
            closingLength += tag.name.size() + 3;
        }
        reach(tag.to);
        if (tag.kind != xml::Tag::Kind::kSkipped && open.empty()) {
            // The root closed: nothing more belongs to the document.
            seen(tag.to, crc, open, closingLength);
            return;
        }
        lastEnd = tag.to;
        crcAtLastEnd = crc;
    }
    if (!cursor.Ended()) {
        reach(cursor.Stop());
        if (!open.empty()) {
            seen(cursor.Stop(), crc, open, closingLength);
        }
    }
    if (!open.empty()) {
        text(lastEnd, cursor.Stop(), crcAtLastEnd, open, closingLength);
    }
}

}  // namespace

std::optional<std::string> FillClosingRun(std::string_view decoded,
                                          std::optional<std::uint64_t> size, std::uint32_t crc) {
    const auto closingOf = [](const std::vector<std::string_view>& open) {
        std::string closing;
        for (auto it = open.rbegin(); it != open.rend(); ++it) {
            closing += "</";
            closing += *it;
            closing += ">";
        }
        return closing;
    };
    const auto ignore = [](std::size_t, std::size_t, std::uint32_t, const auto&, std::uint64_t) {};
    // Without a size only the last points are tried: count them first.
    std::size_t points = 0;
    if (!size) {
        WalkTagEnds(
            decoded, [&](std::size_t, std::uint32_t, const auto&, std::uint64_t) { ++points; },
            ignore);
    }
    const std::size_t firstTried = points > static_cast<std::size_t>(kMostClosingRunTrials)
                                       ? points - kMostClosingRunTrials
                                       : 0;
    std::size_t index = 0;
    std::optional<std::string> original;
    // The last filling that passes stands: it keeps the most of what was decoded.
    const auto tryAt = [&](std::size_t offset, std::uint32_t before, const std::string& closing) {
        for (const std::string_view tail : {std::string_view(), std::string_view("\n")}) {
            if (size && offset + closing.size() + tail.size() != *size) {
                continue;
            }
            if (Crc(Crc(before, closing), tail) == crc) {
                original = std::string(decoded.substr(0, offset)) + closing + std::string(tail);
            }
        }
    };
    WalkTagEnds(
        decoded,
        [&](std::size_t offset, std::uint32_t before, const std::vector<std::string_view>& open,
            std::uint64_t closingLength) {
            if (index++ < firstTried ||
                (size && offset + closingLength != *size && offset + closingLength + 1 != *size)) {
                return;
            }
            tryAt(offset, before, closingOf(open));
        },
        // Damage inside text after the last markup: with a size, the point the closing run
        // must start at is known.
        [&](std::size_t from, std::size_t to, std::uint32_t before,
            const std::vector<std::string_view>& open, std::uint64_t closingLength) {
            if (!size) {
                return;
            }
            for (const std::uint64_t tail : {0, 1}) {
                if (*size < closingLength + tail) {
                    continue;
                }
                const std::uint64_t offset = *size - closingLength - tail;
                if (offset > from && offset <= to) {
                    const std::string_view text = decoded.substr(from, offset - from);
                    tryAt(static_cast<std::size_t>(offset), Crc(before, text), closingOf(open));
                }
            }
        });
    return original;
}

}  // namespace qff
