#pragma once
// The process's one connection to the X server, shared by the services that
// ask it something (the window in front, the user's idle time), so that a
// scan's idle query and its look at the window in front travel on one
// connection: the idle query's reply comes after every event the server sent
// before it, so a look that follows it has seen what changed.
//
// Xlib is not set up for threads here: every use holds lock(). Requests
// that want replies go through the connection's xcb side, so that several
// can be in flight at once; events are read through Xlib, which owns the
// event queue.
//
// Xlib's own handlers end the process on a protocol error (a window that
// closed between two requests) and on a lost connection (the server went
// away). Both are replaced: protocol errors are dropped (each request that
// wants an answer reads its own error), and a lost connection marks the
// display lost; the next use opens a new connection, to whatever server
// DISPLAY names then.

#include <X11/Xlib.h>
#include <xcb/xcb.h>

#include <atomic>
#include <cstdint>
#include <mutex>

namespace wl {
namespace platform {
namespace x11 {

class shared_display {
public:
    static shared_display& instance();

    // Held across every use of the connection.
    std::mutex& lock() { return lock_; }

    // With the lock held: the open display, opened on first need from
    // DISPLAY; nullptr without a display or when the server cannot be
    // reached. A connection found lost is closed and opened anew.
    Display* display();
    // With the lock held, after display() gave one.
    xcb_connection_t* connection() const { return connection_; }
    // With the lock held: whether the connection went away (noticed by Xlib
    // or by xcb).
    bool lost() const;
    // With the lock held: closes the connection; the next display() opens a
    // new one.
    void close();
    // Changes with every connection opened: what a service kept from an
    // earlier one (atoms, windows, answers) is void.
    std::uint64_t generation() const { return generation_; }

private:
    shared_display() = default;

    std::mutex lock_;
    Display* display_ = nullptr;
    xcb_connection_t* connection_ = nullptr;
    std::atomic<bool> lost_{false};
    std::uint64_t generation_ = 0;
};

}  // namespace x11
}  // namespace platform
}  // namespace wl
