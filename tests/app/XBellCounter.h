#pragma once

#include <memory>

namespace qff::test {

// Counts the bells rung on the X server of $DISPLAY, by any client: what a person at
// that display would hear. It watches through a connection of its own.
class XBellCounter {
  public:
    XBellCounter();
    ~XBellCounter();
    XBellCounter(const XBellCounter&) = delete;
    XBellCounter& operator=(const XBellCounter&) = delete;

    // False when there is no X server or it has no keyboard extension to report bells.
    bool Ready() const;
    // The bells the server has rung since the last call (or since construction). The
    // requests of other clients must have reached the server before: a client that
    // rang asks the server for a reply first.
    int Take();

  private:
    struct Watch;
    std::unique_ptr<Watch> watch_;
};

}  // namespace qff::test
