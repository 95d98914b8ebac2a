#pragma once
// The time of the user's last keyboard or mouse input of the session, on the
// system's 32-bit millisecond tick counter (it wraps after about 49.7 days,
// so differences are taken modulo 2^32). Tests install a fake through the
// service's slot to set both counts.

#include <cstdint>

#include "platform/service_slot.h"

namespace wl {
namespace platform {

class idle_service {
public:
    virtual ~idle_service() = default;
    // The tick count at the last input; false when the system cannot tell.
    virtual bool last_input_tick(std::uint32_t& tick) = 0;
    // The tick count now.
    virtual std::uint32_t tick_count() = 0;
};

// The service the program reads: the system's unless a test installed another.
inline idle_service& current_idle() { return service_slot<idle_service>::current(); }

// The system's own answers (implemented per platform). On Linux they come
// from the X screen-saver extension when a display is open; without one there
// is no idle information.
bool system_last_input_tick(std::uint32_t& tick);
std::uint32_t system_tick_count();

}  // namespace platform
}  // namespace wl
