#pragma once
// The system's calendar calls behind calendar.h (one implementation per
// platform). The common refusal rules live in calendar.cpp, so these only
// wrap the C library. set_zone puts the whole process in a POSIX-style zone
// ("UTC0", "EST5EDT"); the fake calendar of the tests uses it.

#include <cstdint>
#include <ctime>

namespace wl {
namespace platform {
namespace system_calendar {

bool local_from_seconds(std::int64_t seconds, std::tm& out, int& error);
bool utc_from_seconds(std::int64_t seconds, std::tm& out, int& error);
std::int64_t local_to_seconds(std::tm& record);  // -1 when refused
std::int64_t utc_to_seconds(std::tm& record);    // -1 when refused
void set_zone(const char* zone);                 // nullptr: the system's zone

}  // namespace system_calendar
}  // namespace platform
}  // namespace wl
