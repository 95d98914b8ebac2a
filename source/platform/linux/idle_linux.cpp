// The user's idle time from the X screen-saver extension, asked on the
// process's shared X connection (x_display.h): one round trip a question,
// and a server that went away reads as "no idle information".

#include <xcb/screensaver.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <mutex>

#include "platform/idle.h"
#include "platform/linux/x_display.h"

namespace wl {
namespace platform {

std::uint32_t system_tick_count() {
    using namespace std::chrono;
    const auto milliseconds = duration_cast<std::chrono::milliseconds>(steady_clock::now().time_since_epoch());
    return static_cast<std::uint32_t>(milliseconds.count());
}

bool system_last_input_tick(std::uint32_t& tick) {
    x11::shared_display& shared = x11::shared_display::instance();
    std::lock_guard<std::mutex> guard(shared.lock());
    xcb_connection_t* connection = shared.connection();
    if (!connection) return false;
    // Asked of the server once per connection; xcb keeps the answer.
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection, &xcb_screensaver_id);
    if (!extension || !extension->present) return false;
    xcb_screensaver_query_info_reply_t* info = xcb_screensaver_query_info_reply(
        connection, xcb_screensaver_query_info(connection, shared.root()), nullptr);
    if (!info) return false;
    const std::uint32_t idle_milliseconds = info->ms_since_user_input;
    std::free(info);
    tick = system_tick_count() - idle_milliseconds;
    return true;
}

}  // namespace platform
}  // namespace wl
