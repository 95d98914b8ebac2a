#pragma once
// The process's one connection to the X server (xcb), shared by the services
// that ask it something (the window in front, the user's idle time), so that
// a scan's idle query and its look at the window in front travel on one
// connection: the idle query's reply comes after every event the server sent
// before it, so a look that follows it has seen what changed.
//
// A connection that went away is only an error state of the connection
// (nothing ends the process); the next use opens a new one, to whatever
// server DISPLAY names then. Xlib is used for one thing only, the old
// COMPOUND_TEXT title encoding, on a connection of its own that opens the
// first time such a title comes.
//
// Every use holds lock().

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

    // With the lock held: the open connection, opened on first need from
    // DISPLAY; nullptr without a display or when the server cannot be
    // reached. A connection found lost is closed and opened anew.
    xcb_connection_t* connection();
    // With the lock held, after connection() gave one: its screen's root.
    xcb_window_t root() const { return root_; }
    // With the lock held: whether the connection went away.
    bool lost() const { return connection_ && xcb_connection_has_error(connection_) != 0; }
    // With the lock held: closes the connection (and Xlib's); the next
    // connection() opens a new one.
    void close();
    // Changes with every connection opened: what a service kept from an
    // earlier one (atoms, windows, answers) is void.
    std::uint64_t generation() const { return generation_; }

    // With the lock held: Xlib's display on the same server, for converting
    // old title encodings; opened at first need, nullptr when it cannot be.
    Display* xlib_display();

private:
    shared_display() = default;

    std::mutex lock_;
    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = XCB_NONE;
    std::uint64_t generation_ = 0;
    Display* xlib_display_ = nullptr;
    std::atomic<bool> xlib_lost_{false};
};

}  // namespace x11
}  // namespace platform
}  // namespace wl
