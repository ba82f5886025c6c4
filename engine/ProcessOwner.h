#pragma once

#include <sys/types.h>

#include <string>

namespace qff {

// The process a workspace folder belongs to. Every running window keeps its salvage in
// a folder of its own, named after itself: "<pid>-<start>", start being the moment the
// process started as the system counts it (clock ticks after boot; 0 where the system
// does not tell). With the start in the name, a later process that is given the same
// number is not taken for the owner.
struct ProcessOwner {
    pid_t pid = 0;
    unsigned long long start = 0;

    // This process.
    static ProcessOwner Self();
    // The owner a folder name stands for; false when name is no such name.
    static bool FromFolderName(const std::string& name, ProcessOwner& owner);
    // The start of process pid, 0 when the system does not tell.
    static unsigned long long StartOf(pid_t pid);

    std::string FolderName() const;
    // Whether the owner still runs. In doubt (its start cannot be read, or the process
    // is another user's) it counts as running: a workspace is never wiped under a live
    // window.
    bool Alive() const;
};

}  // namespace qff
