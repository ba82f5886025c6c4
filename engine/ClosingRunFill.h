#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qff {

// The most points a body of unknown size is tried at, from its last one back: each
// trial a wrong body passes by chance once in 2^32.
inline constexpr int kMostClosingRunTrials = 256;

// The original of a formula body whose damage covers only its last bytes: its intact
// start up to where some markup begins (or the root ends), then the closing tags of
// every element open there, innermost first (and an optional line feed), taken only
// when that has the body's size (when known) and passes its CRC-32. decoded is what
// decoding the damaged body gave from its start; every such point is tried when the
// size is known (it picks those that fit), the last kMostClosingRunTrials otherwise.
// Nothing when no filling passes. Linear in the size of decoded. Any thread.
std::optional<std::string> FillClosingRun(std::string_view decoded,
                                          std::optional<std::uint64_t> size, std::uint32_t crc);

}  // namespace qff
