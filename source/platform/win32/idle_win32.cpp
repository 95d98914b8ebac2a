#include <windows.h>

#include "platform/idle.h"

namespace wl {
namespace platform {

bool system_last_input_tick(std::uint32_t& tick) {
    LASTINPUTINFO info{};
    info.cbSize = sizeof(info);
    if (!GetLastInputInfo(&info)) return false;
    tick = info.dwTime;
    return true;
}

std::uint32_t system_tick_count() { return GetTickCount(); }

}  // namespace platform
}  // namespace wl
