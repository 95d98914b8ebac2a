#include "platform/message_loop.h"

namespace wl {
namespace platform {

message_loop_service& system_message_loop();

template <>
message_loop_service& service_slot<message_loop_service>::system() {
    return system_message_loop();
}

std::uint64_t steady_tick_count() {
    const auto since = current_clock().steady_now().time_since_epoch();
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}

}  // namespace platform
}  // namespace wl
