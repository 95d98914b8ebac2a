#pragma once
// Test driver for the time-zone name: while an override is set, the program
// sees that name instead of the system's (an empty one reads as a name that
// cannot be read).

#include "platform/wide_text.h"

namespace wl {
namespace platform {

void override_time_zone_key_name(const wide_string& name);
void clear_time_zone_key_name_override();

}  // namespace platform
}  // namespace wl
