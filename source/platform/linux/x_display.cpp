#include "platform/linux/x_display.h"

#include <X11/Xlib-xcb.h>
#include <fcntl.h>

#include <cstdlib>

namespace wl {
namespace platform {
namespace x11 {
namespace {

// A request that failed reads as absent where its answer is used.
int drop_protocol_error(Display*, XErrorEvent*) { return 0; }

// Called before the exit handler below; quiet, where Xlib's prints.
int quiet_io_error(Display*) { return 0; }

void mark_connection_lost(Display*, void* user_data) { static_cast<std::atomic<bool>*>(user_data)->store(true); }

}  // namespace

shared_display& shared_display::instance() {
    // Never destroyed: a thread still asking at exit keeps a usable object,
    // and the server lets go of a connection that ends with the process.
    static shared_display* const display = new shared_display;
    return *display;
}

Display* shared_display::display() {
    if (display_ && lost()) close();
    if (display_) return display_;
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name) return nullptr;
    XSetErrorHandler(drop_protocol_error);
    XSetIOErrorHandler(quiet_io_error);
    display_ = XOpenDisplay(nullptr);
    if (!display_) return nullptr;
    lost_.store(false);
    XSetIOErrorExitHandler(display_, mark_connection_lost, &lost_);
    connection_ = XGetXCBConnection(display_);
    // The connection is not handed to a program this process starts.
    fcntl(ConnectionNumber(display_), F_SETFD, FD_CLOEXEC);
    ++generation_;
    return display_;
}

bool shared_display::lost() const {
    return lost_.load() || (connection_ && xcb_connection_has_error(connection_) != 0);
}

void shared_display::close() {
    if (!display_) return;
    XCloseDisplay(display_);
    display_ = nullptr;
    connection_ = nullptr;
    lost_.store(false);
}

}  // namespace x11
}  // namespace platform
}  // namespace wl
