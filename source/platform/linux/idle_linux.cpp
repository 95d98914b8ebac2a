// The user's idle time from the X screen-saver extension, asked on the
// process's shared X connection (x_display.h): one round trip a question,
// and a server that went away reads as "no idle information".

#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

#include <chrono>
#include <cstdint>
#include <mutex>

#include "platform/idle.h"
#include "platform/linux/x_display.h"

namespace wl {
namespace platform {
namespace {

// Whether the extension is there, asked once per connection.
std::uint64_t asked_generation = 0;
bool extension_present = false;

}  // namespace

std::uint32_t system_tick_count() {
    using namespace std::chrono;
    const auto milliseconds = duration_cast<std::chrono::milliseconds>(steady_clock::now().time_since_epoch());
    return static_cast<std::uint32_t>(milliseconds.count());
}

bool system_last_input_tick(std::uint32_t& tick) {
    x11::shared_display& shared = x11::shared_display::instance();
    std::lock_guard<std::mutex> guard(shared.lock());
    Display* display = shared.display();
    if (!display) return false;
    if (asked_generation != shared.generation()) {
        int event_base = 0;
        int error_base = 0;
        extension_present = XScreenSaverQueryExtension(display, &event_base, &error_base) != 0;
        if (shared.lost()) return false;
        asked_generation = shared.generation();
    }
    if (!extension_present) return false;
    XScreenSaverInfo* info = XScreenSaverAllocInfo();
    if (!info) return false;
    const bool known = XScreenSaverQueryInfo(display, DefaultRootWindow(display), info) != 0 && !shared.lost();
    const unsigned long idle_milliseconds = info->idle;
    XFree(info);
    if (!known) return false;
    tick = system_tick_count() - static_cast<std::uint32_t>(idle_milliseconds);
    return true;
}

}  // namespace platform
}  // namespace wl
