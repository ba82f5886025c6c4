#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include "engine/ProcessOwner.h"

namespace qff::test {

// A process that runs until the test lets it go: another window still open, as far as
// the workspace can tell.
class LiveProcess {
  public:
    LiveProcess() {
        if (::pipe(pipe_) != 0) {
            return;
        }
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(pipe_[1]);
            char byte = 0;
            [[maybe_unused]] const ssize_t got = ::read(pipe_[0], &byte, 1);  // until closed
            ::_exit(0);
        }
        ::close(pipe_[0]);
    }
    ~LiveProcess() { End(); }
    LiveProcess(const LiveProcess&) = delete;
    LiveProcess& operator=(const LiveProcess&) = delete;

    ProcessOwner Owner() const { return {pid_, ProcessOwner::StartOf(pid_)}; }
    // Lets it end and reaps it: its number is free again.
    void End() {
        if (pid_ > 0) {
            ::close(pipe_[1]);
            ::waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
    }

  private:
    int pipe_[2] = {-1, -1};
    pid_t pid_ = -1;
};

}  // namespace qff::test
