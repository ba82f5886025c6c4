#include "engine/ClosingRunFill.h"

#include <zlib.h>

#include <vector>

#include "engine/XmlText.h"

namespace qff {

namespace {

std::uint32_t Crc(std::uint32_t start, std::string_view bytes) {
    return static_cast<std::uint32_t>(crc32(start, reinterpret_cast<const Bytef*>(bytes.data()),
                                            static_cast<uInt>(bytes.size())));
}

// Walks the tags of decoded up to the first markup that does not read as one (or the
// end of the root), handing seen(offset just after the tag, the CRC-32 of what lies
// before that, the elements open there, the length of their closing run) each end.
template <typename Seen>
void WalkTagEnds(std::string_view decoded, const Seen& seen) {
    std::vector<std::string_view> open;
    std::uint64_t closingLength = 0;
    std::uint32_t crc = Crc(0, {});
    std::size_t summed = 0;
    std::size_t at = decoded.find('<');
    while (at != std::string_view::npos) {
        const xml::SkippedMarkup skipped = xml::SkippedMarkupAt(decoded, at);
        std::size_t end = std::string_view::npos;
        if (!skipped.open.empty()) {
            end = decoded.find(skipped.close, at + skipped.open.size());
            end = end == std::string_view::npos ? end : end + skipped.close.size();
        } else {
            const bool closing = at + 1 < decoded.size() && decoded[at + 1] == '/';
            std::size_t nameAt = at + (closing ? 2 : 1);
            const std::string_view name = xml::NameAt(decoded, nameAt);
            const std::size_t gt = decoded.find('>', nameAt);
            if (name.empty() || gt == std::string_view::npos) {
                return;
            }
            if (closing) {
                if (open.empty() || open.back() != name) {
                    return;
                }
                open.pop_back();
                closingLength -= name.size() + 3;
            } else if (decoded[gt - 1] != '/') {
                open.push_back(name);
                closingLength += name.size() + 3;
            }
            end = gt + 1;
        }
        if (end == std::string_view::npos) {
            return;
        }
        crc = Crc(crc, decoded.substr(summed, end - summed));
        summed = end;
        seen(end, crc, open, closingLength);
        if (open.empty()) {
            return;  // the root closed: nothing more belongs to the document
        }
        at = decoded.find('<', end);
    }
}

}  // namespace

std::optional<std::string> FillClosingRun(std::string_view decoded,
                                          std::optional<std::uint64_t> size, std::uint32_t crc) {
    // Without a size only the last tag ends are tried: count them first.
    std::size_t ends = 0;
    if (!size) {
        WalkTagEnds(decoded,
                    [&](std::size_t, std::uint32_t, const auto&, std::uint64_t) { ++ends; });
    }
    const std::size_t firstTried =
        ends > static_cast<std::size_t>(kMostClosingRunTrials) ? ends - kMostClosingRunTrials : 0;
    std::size_t index = 0;
    std::optional<std::string> original;
    WalkTagEnds(
        decoded, [&](std::size_t offset, std::uint32_t before,
                     const std::vector<std::string_view>& open, std::uint64_t closingLength) {
            if (index++ < firstTried) {
                return;
            }
            for (const std::string_view tail : {std::string_view(), std::string_view("\n")}) {
                if (size && offset + closingLength + tail.size() != *size) {
                    continue;
                }
                std::string closing;
                for (auto it = open.rbegin(); it != open.rend(); ++it) {
                    closing += "</";
                    closing += *it;
                    closing += ">";
                }
                closing += tail;
                // The last filling that passes stands: it keeps the most of what was decoded.
                if (Crc(before, closing) == crc) {
                    original = std::string(decoded.substr(0, offset)) + closing;
                }
            }
        });
    return original;
}

}  // namespace qff
