#pragma once
// The system's time zone by the name Windows keys it under (for instance
// "W. Europe Standard Time"), the form the service is told of.

#include "platform/wide_text.h"

namespace wl {
namespace platform {

// The name a test set (time_zone_driver.h), else the system's; empty when
// it cannot be read.
wide_string time_zone_key_name();

// The system's answer itself (one implementation per platform). Windows:
// the value "TimeZoneKeyName" of the local machine's key
// SYSTEM\CurrentControlSet\Control\TimeZoneInformation, read only. Linux
// has no such key: the zone named by TZ (without a leading ":"), else the
// first line of /etc/timezone.
wide_string system_time_zone_key_name();

}  // namespace platform
}  // namespace wl
