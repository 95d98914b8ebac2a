#pragma once
// Conversions between whole seconds since 1970 and calendar records, in the
// machine's local time zone and in UTC. Both platforms apply the same
// refusals, those of the Windows run-time: no negative seconds, and no record
// whose year lies before 1969 or after 3002.

#include <cstdint>
#include <ctime>
#include <string>

#include "platform/service_slot.h"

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

// The run-time's conversions behind the functions above, without their
// refusals. The system's (calendar_system.h) unless a test installed a fake
// (tests/support/fakes/fake_calendar.h).
class calendar_service {
public:
    virtual ~calendar_service() = default;
    // False with an errno-style code when the run-time refuses.
    virtual bool local_from_seconds(std::int64_t seconds, std::tm& out, int& error) = 0;
    virtual bool utc_from_seconds(std::int64_t seconds, std::tm& out, int& error) = 0;
    // -1 when refused.
    virtual std::int64_t local_to_seconds(std::tm& record) = 0;
    virtual std::int64_t utc_to_seconds(std::tm& record) = 0;
};

inline calendar_service& current_calendar() { return service_slot<calendar_service>::current(); }

}  // namespace platform
}  // namespace wl
