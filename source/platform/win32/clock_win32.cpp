#include <windows.h>

#include "platform/clock.h"

namespace wl {
namespace platform {

std::int64_t system_wall_ticks() {
    // The precise system time counts 100-ns ticks since 1601-01-01 UTC.
    constexpr std::int64_t ticks_1601_to_1970 = 116444736000000000LL;
    FILETIME now{};
    GetSystemTimePreciseAsFileTime(&now);
    ULARGE_INTEGER value;
    value.LowPart = now.dwLowDateTime;
    value.HighPart = now.dwHighDateTime;
    return static_cast<std::int64_t>(value.QuadPart) - ticks_1601_to_1970;
}

}  // namespace platform
}  // namespace wl
