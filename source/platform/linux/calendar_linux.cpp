#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <time.h>

#include "platform/calendar_system.h"

namespace wl {
namespace platform {
namespace system_calendar {

bool local_from_seconds(std::int64_t seconds, std::tm& out, int& error) {
    time_t value = static_cast<time_t>(seconds);
    if (!localtime_r(&value, &out)) {
        error = errno ? errno : EINVAL;
        return false;
    }
    return true;
}

bool utc_from_seconds(std::int64_t seconds, std::tm& out, int& error) {
    time_t value = static_cast<time_t>(seconds);
    if (!gmtime_r(&value, &out)) {
        error = errno ? errno : EINVAL;
        return false;
    }
    return true;
}

std::int64_t local_to_seconds(std::tm& record) { return static_cast<std::int64_t>(mktime(&record)); }

std::int64_t utc_to_seconds(std::tm& record) { return static_cast<std::int64_t>(timegm(&record)); }

void set_zone(const char* zone) {
    if (zone)
        setenv("TZ", zone, 1);
    else
        unsetenv("TZ");
    tzset();
}


void reload_zone() { tzset(); }

}  // namespace system_calendar
}  // namespace platform
}  // namespace wl
