#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qff {

// The message a second start sends to the open window: the files it was given, each as
// the bytes of its full path, so that a name in no encoding arrives as it was.
//
//   "QFFOPEN" 0x01          magic and version (8 bytes)
//   u32 count               number of names, 1..kOpenWithMaxNames
//   u64 length              bytes after the header, at most kOpenWithMaxBody
//   count times: u32 n, n bytes   one full path (starts with '/', no NUL byte)
//
// All numbers little-endian. The window answers with one line: "ok <left out>\n", or
// "refused: <why>\n".
inline constexpr std::size_t kOpenWithHeaderSize = 20;
inline constexpr std::uint32_t kOpenWithMaxNames = 100'000;
inline constexpr std::uint64_t kOpenWithMaxBody = 64u * 1024u * 1024u;

struct OpenWithParse {
    enum class State {
        NeedMore,  // a prefix of a message that may still become valid
        Complete,  // names holds every name
        Refused,   // refusal says why, in words for the second start to print
    };
    State state = State::NeedMore;
    // With NeedMore, the size of the whole message once the header is in, else the
    // header's size: a reader never needs more bytes than this.
    std::size_t needed = kOpenWithHeaderSize;
    std::vector<std::string> names;
    std::string refusal;
};

// Reads a message from its first byte. Refuses as soon as the bytes cannot be the start
// of a valid message (so an oversized one is refused from its header alone), and when
// more bytes than the message holds were given.
OpenWithParse ParseOpenWith(std::string_view bytes);

// The message for names; false with refusal set when they break a limit above (too
// many, too long altogether, not a full path, a NUL byte, none at all).
bool EncodeOpenWith(const std::vector<std::string>& names, std::string& message,
                    std::string& refusal);

}  // namespace qff
