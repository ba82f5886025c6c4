#include "engine/StoredFlips.h"

#include <zlib.h>

#include <array>
#include <bit>

namespace qff {

namespace {

// The table of the reflected CRC-32 polynomial: what one byte adds to the register.
std::array<std::uint32_t, 256> MakeTable() {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t c = i;
        for (int k = 0; k < 8; ++k) {
            c = (c & 1) != 0 ? 0xEDB88320U ^ (c >> 1) : c >> 1;
        }
        table[i] = c;
    }
    return table;
}

}  // namespace

std::optional<std::string> RepairStoredByFlips(std::string_view bytes, std::uint32_t crc) {
    static const std::array<std::uint32_t, 256> kTable = MakeTable();
    const auto actual = static_cast<std::uint32_t>(
        crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(bytes.data()),
              static_cast<uInt>(bytes.size())));
    // The CRC-32 is linear in the bytes: changing byte k by the mask d changes the
    // result by T(d) carried through the bytes after k, each step (x >> 8) ^
    // table[x & 0xFF]. effect[j] is that change for the mask 1 << j, carried from the
    // end towards the front as k moves back.
    const std::uint32_t wanted = actual ^ crc;
    if (wanted == 0) {
        return std::string(bytes);
    }
    std::array<std::uint32_t, 8> effect{};
    for (int j = 0; j < 8; ++j) {
        effect[j] = kTable[1U << j];
    }
    std::optional<std::size_t> foundAt;
    unsigned foundMask = 0;
    int found = 0;
    for (std::size_t k = bytes.size(); k-- > 0;) {
        for (unsigned mask = 1; mask < 256; ++mask) {
            if (std::popcount(mask) > 2) {
                continue;
            }
            std::uint32_t change = 0;
            for (int j = 0; j < 8; ++j) {
                change ^= (mask >> j & 1U) != 0 ? effect[j] : 0;
            }
            if (change == wanted) {
                ++found;
                foundAt = k;
                foundMask = mask;
            }
        }
        for (std::uint32_t& e : effect) {
            e = (e >> 8) ^ kTable[e & 0xFF];
        }
    }
    if (found != 1) {
        return std::nullopt;
    }
    std::string repaired(bytes);
    repaired[*foundAt] = static_cast<char>(repaired[*foundAt] ^ static_cast<char>(foundMask));
    return repaired;
}

}  // namespace qff
