#include <time.h>

#include "platform/clock.h"

namespace wl {
namespace platform {

std::int64_t system_wall_ticks() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 10000000 + now.tv_nsec / 100;
}

}  // namespace platform
}  // namespace wl
