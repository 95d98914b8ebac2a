#pragma once
// Conversions between whole seconds since 1970 and calendar records, in the
// machine's local time zone and in UTC. Both platforms apply the same
// refusals, those of the Windows run-time: no negative seconds, and no record
// whose year lies before 1969 or after 3002.

#include <cstdint>
#include <string>

namespace wl {
namespace platform {

struct calendar_record {
    int year = 0;      // years since 1900, as the C library counts them
    int month = 0;     // 0-11
    int day = 0;       // day of the month, 1-31 (0 in an all-zero record)
    int hour = 0;
    int minute = 0;
    int second = 0;
    int daylight_saving = -1;  // 1 on, 0 off, -1 unknown: the conversion decides
};

// Seconds to the local record. False with an errno-style code on refusal.
bool local_calendar(std::int64_t seconds, calendar_record& out, int& error);
bool utc_calendar(std::int64_t seconds, calendar_record& out, int& error);

// Record to seconds; day, month and year overflow normalise. -1 on refusal.
std::int64_t seconds_from_local(const calendar_record& record);
std::int64_t seconds_from_utc(const calendar_record& record);

// The standard text of an errno-style code ("Invalid argument").
std::string error_text(int error);

// Test driver: makes the process use the POSIX-style zone ("UTC0",
// "EST5EDT", "CET-1CEST"); an empty text goes back to the system's zone.
void set_time_zone(const std::string& zone);

}  // namespace platform
}  // namespace wl
