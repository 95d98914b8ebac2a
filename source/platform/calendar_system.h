#pragma once
// Internal: the per-platform calendar calls behind calendar.h. The common
// refusal rules live in calendar.cpp, so these only wrap the C library.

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
