/*
 * Builds and checks the byte message that hands a file list to the open window. EncodeOpenWith
 * checks the names and writes the header, then each name after its 4-byte size. ParseOpenWith is
 * called again on each longer prefix and answers NeedMore with the size to wait for, Refused with
 * a reason, or Complete with the names. Both sides use NameProblem, TooMany and TooLong, so a
 * sender refuses with the window's own limits and words.
 */
#include "app/OpenWithMessage.h"

#include <algorithm>
#include <cstring>

namespace qff {

namespace {

constexpr char kMagic[8] = {'Q', 'F', 'F', 'O', 'P', 'E', 'N', 1};

// Builds the value from the highest byte down, so bytes 03 00 00 00 read with size 4 give 3. The
// caller must have checked that at + size lies within bytes.
std::uint64_t ReadLittle(std::string_view bytes, std::size_t at, int size) {
    std::uint64_t value = 0;
    for (int i = size - 1; i >= 0; --i) {
        value = (value << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    }
    return value;
}

// Writes the lowest byte first, so 300 with size 4 appends 2C 01 00 00. Callers keep the value
// within size bytes.
void AppendLittle(std::string& out, std::uint64_t value, int size) {
    for (int i = 0; i < size; ++i) {
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    }
}

// A name the window may list: a full path without NUL bytes.
std::string NameProblem(std::string_view name, std::size_t index) {
    // Names are counted from one for the reader. An empty result means the name is fine.
    const std::string which = "name " + std::to_string(index + 1) + " of the file list";
    if (name.empty() || name[0] != '/') {
        return which + " is not a full path";
    }
    if (name.find('\0') != std::string_view::npos) {
        return which + " holds a NUL byte";
    }
    return {};
}

std::string TooMany(std::uint64_t count) {
    return "the file list holds " + std::to_string(count) +
           " names; the open window takes at most 100000 at once";
}

std::string TooLong(std::uint64_t length) {
    return "the file list is " + std::to_string(length) +
           " bytes long; the open window takes at most 64 MiB at once";
}

OpenWithParse Refuse(std::string why) {
    OpenWithParse parse;
    parse.state = OpenWithParse::State::Refused;
    parse.refusal = std::move(why);
    return parse;
}

}  // namespace

OpenWithParse ParseOpenWith(std::string_view bytes) {
    // The magic is checked byte by byte as it comes, so that a stranger is turned away
    // at once rather than after a wait.
    const std::size_t magicSeen = std::min<std::size_t>(bytes.size(), sizeof kMagic - 1);
    // Only the prefix that has arrived is compared, so "QFF" alone waits while "QFX" is refused at
    // its third byte.
    if (magicSeen > 0 && std::memcmp(bytes.data(), kMagic, magicSeen) != 0) {
        return Refuse("the message is not a file list of this program");
    }
    if (bytes.size() >= sizeof kMagic && bytes[7] != kMagic[7]) {
        return Refuse("the file list has version " +
                      std::to_string(static_cast<unsigned char>(bytes[7])) +
                      ", which this window does not read");
    }
    OpenWithParse parse;
    // Before the header is whole, the count is checked as soon as its four bytes are in, and
    // needed stays the header's size.
    if (bytes.size() < kOpenWithHeaderSize) {
        if (bytes.size() >= 12) {
            const std::uint64_t count = ReadLittle(bytes, 8, 4);
            if (count > kOpenWithMaxNames) {
                return Refuse(TooMany(count));
            }
        }
        return parse;
    }
    const std::uint64_t count = ReadLittle(bytes, 8, 4);
    const std::uint64_t length = ReadLittle(bytes, 12, 8);
    if (count == 0) {
        return Refuse("the file list holds no names");
    }
    if (count > kOpenWithMaxNames) {
        return Refuse(TooMany(count));
    }
    if (length > kOpenWithMaxBody) {
        return Refuse(TooLong(length));
    }
    // Each name needs at least its 4-byte size, so 3 names need 12 bytes. Count is already at most
    // kOpenWithMaxNames here, so 4 * count cannot overflow.
    if (length < 4 * count) {
        return Refuse("the file list is shorter than its names' lengths");
    }
    // Header plus body: a length of 30 makes needed 50.
    parse.needed = kOpenWithHeaderSize + static_cast<std::size_t>(length);
    if (bytes.size() < parse.needed) {
        return parse;
    }
    if (bytes.size() > parse.needed) {
        return Refuse("the file list is followed by more bytes than it holds");
    }
    std::size_t at = kOpenWithHeaderSize;
    parse.names.reserve(static_cast<std::size_t>(count));
    for (std::uint64_t i = 0; i < count; ++i) {
        if (bytes.size() - at < 4) {
            return Refuse("the file list ends inside its names");
        }
        const std::uint64_t size = ReadLittle(bytes, at, 4);
        at += 4;
        if (size > bytes.size() - at) {
            return Refuse("the file list ends inside its names");
        }
        const std::string_view name = bytes.substr(at, static_cast<std::size_t>(size));
        if (std::string problem = NameProblem(name, static_cast<std::size_t>(i));
            !problem.empty()) {
            return Refuse(std::move(problem));
        }
        parse.names.emplace_back(name);
        at += static_cast<std::size_t>(size);
    }
    // Names whose sizes add up to less than length leave bytes over, and these are refused too.
    if (at != bytes.size()) {
        return Refuse("the file list holds more bytes than its names");
    }
    parse.state = OpenWithParse::State::Complete;
    return parse;
}

// message is emptied first, so it stays empty whenever false is returned.
bool EncodeOpenWith(const std::vector<std::string>& names, std::string& message,
                    std::string& refusal) {
    message.clear();
    if (names.empty()) {
        refusal = "the file list holds no names";
        return false;
    }
    if (names.size() > kOpenWithMaxNames) {
        refusal = TooMany(names.size());
        return false;
    }
    std::uint64_t length = 0;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (std::string problem = NameProblem(names[i], i); !problem.empty()) {
            refusal = std::move(problem);
            return false;
        }
        // The two names "/a" and "/bc" give a length of 6 + 7 = 13 and a message of 33 bytes.
        length += 4 + names[i].size();
    }
    if (length > kOpenWithMaxBody) {
        refusal = TooLong(length);
        return false;
    }
    message.reserve(kOpenWithHeaderSize + static_cast<std::size_t>(length));
    message.append(kMagic, sizeof kMagic);
    AppendLittle(message, names.size(), 4);
    AppendLittle(message, length, 8);
    for (const std::string& name : names) {
        AppendLittle(message, name.size(), 4);
        message += name;
    }
    return true;
}

}  // namespace qff
