#pragma once
// The system's calendar calls behind calendar.h (one implementation per
// platform). The common refusal rules live in calendar.cpp, so these only
// wrap the C library. set_zone puts the whole process in a POSIX-style zone
// ("UTC0", "EST5EDT"); the fake calendar of the tests uses it.

#include <cstdint>
#include <ctime>

#include "platform/wide_text.h"

namespace wl {
namespace platform {
namespace system_calendar {

bool local_from_seconds(std::int64_t seconds, std::tm& out, int& error);
bool utc_from_seconds(std::int64_t seconds, std::tm& out, int& error);
std::int64_t local_to_seconds(std::tm& record);  // -1 when refused
std::int64_t utc_to_seconds(std::tm& record);    // -1 when refused
void set_zone(const char* zone);                 // nullptr: the system's zone

// The C library reads the system's zone once and keeps it. Local
// conversions call this (at most every few seconds it asks the zone's
// name): when the name differs from the one seen before, the library reads
// the zone again. True when it did.
bool follow_zone_name(const wide_string& name);
// Asks the system's zone name when the last look is a few seconds old and
// follows it.
void follow_zone_changes();
// Makes the C library read the system's zone again (per platform).
void reload_zone();

}  // namespace system_calendar
}  // namespace platform
}  // namespace wl
