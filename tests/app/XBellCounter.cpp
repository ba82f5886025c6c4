#include "XBellCounter.h"

// Xlib's headers define macros (None, Bool, Status, ...) that clash with the toolkit's
// names, so they stay in this file alone.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>

namespace qff::test {

struct XBellCounter::Watch {
    Display* display = nullptr;
    int eventBase = 0;
};

XBellCounter::XBellCounter() : watch_(std::make_unique<Watch>()) {
    int major = XkbMajorVersion;
    int minor = XkbMinorVersion;
    int error = 0;
    int reason = 0;
    watch_->display = XkbOpenDisplay(nullptr, &watch_->eventBase, &error, &major, &minor, &reason);
    if (watch_->display == nullptr) {
        return;
    }
    if (!XkbSelectEvents(watch_->display, XkbUseCoreKbd, XkbBellNotifyMask, XkbBellNotifyMask)) {
        XCloseDisplay(watch_->display);
        watch_->display = nullptr;
        return;
    }
    XSync(watch_->display, False);
}

XBellCounter::~XBellCounter() {
    if (watch_->display != nullptr) {
        XCloseDisplay(watch_->display);
    }
}

bool XBellCounter::Ready() const {
    return watch_->display != nullptr;
}

int XBellCounter::Take() {
    if (watch_->display == nullptr) {
        return 0;
    }
    // A round trip of this connection: every bell the server rang before it has been
    // reported to it.
    XSync(watch_->display, False);
    int bells = 0;
    while (XPending(watch_->display) > 0) {
        XEvent event;
        XNextEvent(watch_->display, &event);
        if (event.type == watch_->eventBase &&
            reinterpret_cast<XkbEvent*>(&event)->any.xkb_type == XkbBellNotify) {
            ++bells;
        }
    }
    return bells;
}

}  // namespace qff::test
