#include "engine/ProcessOwner.h"

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>

namespace qff {

namespace {

bool ParseNumber(const std::string& text, unsigned long long& value) {
    if (text.empty() || text.size() > 20 || (text.size() > 1 && text[0] == '0')) {
        return false;  // one spelling per number: the name is made, never typed
    }
    value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
        const unsigned long long digit = static_cast<unsigned long long>(c - '0');
        if (value > (~0ULL - digit) / 10) {
            return false;
        }
        value = value * 10 + digit;
    }
    return true;
}

}  // namespace

unsigned long long ProcessOwner::StartOf(pid_t pid) {
    // Field 22 of /proc/<pid>/stat. The second field, the program's name in brackets,
    // may itself hold blanks and brackets: the fields are counted after its last ')'.
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    if (!in) {
        return 0;
    }
    const std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t nameEnd = stat.rfind(')');
    if (nameEnd == std::string::npos) {
        return 0;
    }
    std::istringstream fields(stat.substr(nameEnd + 1));
    std::string field;
    for (int number = 3; number <= 22; ++number) {
        if (!(fields >> field)) {
            return 0;
        }
    }
    unsigned long long start = 0;
    return ParseNumber(field, start) ? start : 0;
}

ProcessOwner ProcessOwner::Self() {
    // Read once per process (a forked child is a process of its own).
    static std::mutex mutex;
    static ProcessOwner self;
    const std::lock_guard<std::mutex> lock(mutex);
    if (self.pid != ::getpid()) {
        self.pid = ::getpid();
        self.start = StartOf(self.pid);
    }
    return self;
}

bool ProcessOwner::FromFolderName(const std::string& name, ProcessOwner& owner) {
    const std::size_t dash = name.find('-');
    unsigned long long pid = 0;
    unsigned long long start = 0;
    if (dash == std::string::npos || !ParseNumber(name.substr(0, dash), pid) ||
        !ParseNumber(name.substr(dash + 1), start) || pid == 0 ||
        pid > static_cast<unsigned long long>(INT32_MAX)) {
        return false;
    }
    owner.pid = static_cast<pid_t>(pid);
    owner.start = start;
    return true;
}

std::string ProcessOwner::FolderName() const {
    return std::to_string(pid) + "-" + std::to_string(start);
}

bool ProcessOwner::Alive() const {
    if (pid <= 0) {
        return false;
    }
    if (::kill(pid, 0) != 0 && errno == ESRCH) {
        return false;
    }
    // The number is taken; by the owner only when it started at the same moment.
    if (start != 0) {
        const unsigned long long now = StartOf(pid);
        if (now != 0 && now != start) {
            return false;
        }
    }
    return true;
}

}  // namespace qff
