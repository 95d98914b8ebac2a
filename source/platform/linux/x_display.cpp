#include "platform/linux/x_display.h"

#include <fcntl.h>

#include <cstdlib>

namespace wl {
namespace platform {
namespace x11 {
namespace {

// Xlib ends the process on a protocol error and on a lost connection unless
// told otherwise: its display reads a failed request as absent, and a lost
// connection only as lost.
int drop_protocol_error(Display*, XErrorEvent*) { return 0; }
int quiet_io_error(Display*) { return 0; }
void mark_connection_lost(Display*, void* user_data) { static_cast<std::atomic<bool>*>(user_data)->store(true); }

}  // namespace

shared_display& shared_display::instance() {
    // Never destroyed: a thread still asking at exit keeps a usable object,
    // and the server lets go of a connection that ends with the process.
    static shared_display* const display = new shared_display;
    return *display;
}

xcb_connection_t* shared_display::connection() {
    if (connection_ && lost()) close();
    if (connection_) return connection_;
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name) return nullptr;
    int screen_number = 0;
    xcb_connection_t* opened = xcb_connect(nullptr, &screen_number);
    if (xcb_connection_has_error(opened) != 0) {
        xcb_disconnect(opened);
        return nullptr;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(opened));
    for (int index = 0; index < screen_number && screens.rem > 0; ++index) xcb_screen_next(&screens);
    if (screens.rem == 0) {
        xcb_disconnect(opened);
        return nullptr;
    }
    // The connection is not handed to a program this process starts.
    fcntl(xcb_get_file_descriptor(opened), F_SETFD, FD_CLOEXEC);
    connection_ = opened;
    root_ = screens.data->root;
    ++generation_;
    return connection_;
}

void shared_display::close() {
    if (xlib_display_) {
        XCloseDisplay(xlib_display_);
        xlib_display_ = nullptr;
    }
    if (!connection_) return;
    xcb_disconnect(connection_);
    connection_ = nullptr;
    root_ = XCB_NONE;
}

Display* shared_display::xlib_display() {
    if (xlib_display_ && xlib_lost_.load()) {
        XCloseDisplay(xlib_display_);
        xlib_display_ = nullptr;
    }
    if (xlib_display_) return xlib_display_;
    XSetErrorHandler(drop_protocol_error);
    XSetIOErrorHandler(quiet_io_error);
    xlib_display_ = XOpenDisplay(nullptr);
    if (!xlib_display_) return nullptr;
    xlib_lost_.store(false);
    XSetIOErrorExitHandler(xlib_display_, mark_connection_lost, &xlib_lost_);
    fcntl(ConnectionNumber(xlib_display_), F_SETFD, FD_CLOEXEC);
    return xlib_display_;
}

}  // namespace x11
}  // namespace platform
}  // namespace wl
