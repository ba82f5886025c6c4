// Reads arbitrary bytes as the file list a second start sends to the open window, and
// checks what a completed read promises: full paths without NUL bytes that fill the
// message exactly, within the limits.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "app/OpenWithMessage.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const qff::OpenWithParse parse = qff::ParseOpenWith(bytes);
    switch (parse.state) {
        case qff::OpenWithParse::State::NeedMore:
            if (parse.needed <= size ||
                parse.needed > qff::kOpenWithHeaderSize + qff::kOpenWithMaxBody) {
                std::abort();
            }
            break;
        case qff::OpenWithParse::State::Refused:
            if (parse.refusal.empty() || !parse.names.empty()) {
                std::abort();
            }
            break;
        case qff::OpenWithParse::State::Complete: {
            std::size_t length = qff::kOpenWithHeaderSize;
            if (parse.names.empty() || parse.names.size() > qff::kOpenWithMaxNames) {
                std::abort();
            }
            for (const std::string& name : parse.names) {
                if (name.empty() || name[0] != '/' || name.find('\0') != std::string::npos) {
                    std::abort();
                }
                length += 4 + name.size();
            }
            if (length != size) {
                std::abort();
            }
            break;
        }
    }
    return 0;
}
