#pragma once

#include <signal.h>

namespace qff {

// While it lives, SIGINT and SIGTERM are blocked on the thread that made it and on
// the threads it starts meanwhile. The batch starts its workers under it, so signals go
// to the thread that prints while the workers run: the handler's flag is then seen by
// the thread that passes it on.
class SignalsBlocked {
  public:
    SignalsBlocked();
    ~SignalsBlocked();
    SignalsBlocked(const SignalsBlocked&) = delete;
    SignalsBlocked& operator=(const SignalsBlocked&) = delete;

  private:
    sigset_t old_{};
};

}  // namespace qff
