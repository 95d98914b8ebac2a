#pragma once
// The system's time zone by the name Windows keys it under (for instance
// "W. Europe Standard Time"), the form the service is told of. Tests install
// a fake (tests/support/fakes/fake_time_zone.h) to set it.

#include "platform/service_slot.h"
#include "platform/wide_text.h"

namespace wl {
namespace platform {

class time_zone_service {
public:
    virtual ~time_zone_service() = default;
    // The zone's key name; empty when it cannot be read.
    virtual wide_string key_name() = 0;
};

inline time_zone_service& current_time_zone() { return service_slot<time_zone_service>::current(); }

// The key name of the current service.
inline wide_string time_zone_key_name() { return current_time_zone().key_name(); }

// The system's answer itself (one implementation per platform). Windows:
// the value "TimeZoneKeyName" of the local machine's key
// SYSTEM\CurrentControlSet\Control\TimeZoneInformation, read only. Linux
// has no such key: the zone named by TZ (without a leading ":"), else the
// first line of /etc/timezone.
wide_string system_time_zone_key_name();

}  // namespace platform
}  // namespace wl
