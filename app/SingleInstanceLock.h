#pragma once

#include <string>

namespace qff {

// The lock that keeps the program to one running instance for each user: an exclusive
// lock on a file in a folder only that user can enter, held from start to end of the
// process and released by the system when the process ends, however it ends. Two
// users of one machine each run their own instance, and no other user can take or
// block the lock.
class SingleInstanceLock {
  public:
    // The lock file of this user's instances: in $XDG_RUNTIME_DIR when that is a
    // private folder of this user, otherwise in a private folder under the home's cache
    // folder ($XDG_CACHE_HOME, else ~/.cache, then "quillmark-formula-fixer", made by
    // Acquire), where no other user can make anything first. Only without any home,
    // in "FORMULAFIXGlobal-<uid>" under the temporary folder. The file name is derived
    // from the program's lock name.
    static std::string DefaultPath();

    explicit SingleInstanceLock(std::string path = DefaultPath());
    ~SingleInstanceLock();
    SingleInstanceLock(const SingleInstanceLock&) = delete;
    SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

    // Takes the lock, making its folder (mode 0700) when it is missing. True when this
    // process now holds it. False either because another instance holds it
    // (AlreadyExisted) or because it cannot be taken at all (FailureText says why:
    // the folder is not private to this user, the file cannot be made, ...).
    bool Acquire();

    // Whether another instance held the lock when Acquire was called.
    bool AlreadyExisted() const { return alreadyExisted_; }

    // Why the lock could not be taken, for a notice; empty when it was taken or is
    // held by another instance.
    const std::string& FailureText() const { return failure_; }

  private:
    void Fail(int error);

    std::string path_;
    int fd_ = -1;
    bool alreadyExisted_ = false;
    std::string failure_;
};

}  // namespace qff
