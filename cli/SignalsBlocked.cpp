/*
 * Blocks SIGINT and SIGTERM when made and restores the thread's previous mask, kept in old_, when
 * destroyed.
 */
#include "cli/SignalsBlocked.h"

#include <pthread.h>

namespace qff {

SignalsBlocked::SignalsBlocked() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &set, &old_);
}

SignalsBlocked::~SignalsBlocked() {
    pthread_sigmask(SIG_SETMASK, &old_, nullptr);
}

}  // namespace qff
