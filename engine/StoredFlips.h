#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qff {

// Puts back one flipped bit, or two flipped bits within one byte, in the bytes of a
// stored member so that they pass the CRC-32 the package recorded. Every such change
// is tried (36 per byte; a wrong one passes by chance once in 2^32, so a body of 32 KiB
// takes a wrong one about once in 3,600 damaged bodies, and only one that comes out as
// the only change that passes is kept). Nothing when no change, or more than one,
// passes. Work: a few table steps per byte, whatever the damage. Any thread.
std::optional<std::string> RepairStoredByFlips(std::string_view bytes, std::uint32_t crc);

}  // namespace qff
