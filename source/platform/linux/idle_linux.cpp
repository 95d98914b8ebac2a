#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

#include <chrono>
#include <cstdlib>
#include <mutex>

#include "platform/idle.h"

namespace wl {
namespace platform {
namespace {

// Xlib is not set up for threads here, so one lock guards the connection.
std::mutex display_lock;
Display* display = nullptr;
bool extension_present = false;

// Opens the display on first need; a failed open is tried again next time.
bool open_display() {
    if (display) return extension_present;
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name) return false;
    display = XOpenDisplay(nullptr);
    if (!display) return false;
    int event_base = 0;
    int error_base = 0;
    extension_present = XScreenSaverQueryExtension(display, &event_base, &error_base) != 0;
    return extension_present;
}

}  // namespace

std::uint32_t system_tick_count() {
    using namespace std::chrono;
    const auto milliseconds = duration_cast<std::chrono::milliseconds>(steady_clock::now().time_since_epoch());
    return static_cast<std::uint32_t>(milliseconds.count());
}

bool system_last_input_tick(std::uint32_t& tick) {
    std::lock_guard<std::mutex> guard(display_lock);
    if (!open_display()) return false;
    XScreenSaverInfo* info = XScreenSaverAllocInfo();
    if (!info) return false;
    const bool known = XScreenSaverQueryInfo(display, DefaultRootWindow(display), info) != 0;
    const unsigned long idle_milliseconds = info->idle;
    XFree(info);
    if (!known) return false;
    tick = system_tick_count() - static_cast<std::uint32_t>(idle_milliseconds);
    return true;
}

}  // namespace platform
}  // namespace wl
