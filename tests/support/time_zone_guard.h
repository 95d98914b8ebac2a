#pragma once
// Puts the process in a given time zone for one test and restores the
// system's zone afterwards.

#include <string>

#include "platform/calendar.h"

namespace wl {
namespace tests {

class time_zone_guard {
public:
    explicit time_zone_guard(const std::string& zone) { platform::set_time_zone(zone); }
    ~time_zone_guard() { platform::set_time_zone(std::string()); }
    time_zone_guard(const time_zone_guard&) = delete;
    time_zone_guard& operator=(const time_zone_guard&) = delete;
};

}  // namespace tests
}  // namespace wl
