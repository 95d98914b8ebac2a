#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <time.h>

#include "platform/calendar_system.h"

namespace wl {
namespace platform {
namespace system_calendar {

bool local_from_seconds(std::int64_t seconds, std::tm& out, int& error) {
    __time64_t value = static_cast<__time64_t>(seconds);
    errno_t result = _localtime64_s(&out, &value);
    if (result != 0) {
        error = result;
        return false;
    }
    return true;
}

bool utc_from_seconds(std::int64_t seconds, std::tm& out, int& error) {
    __time64_t value = static_cast<__time64_t>(seconds);
    errno_t result = _gmtime64_s(&out, &value);
    if (result != 0) {
        error = result;
        return false;
    }
    return true;
}

std::int64_t local_to_seconds(std::tm& record) { return static_cast<std::int64_t>(_mktime64(&record)); }

std::int64_t utc_to_seconds(std::tm& record) { return static_cast<std::int64_t>(_mkgmtime64(&record)); }

void set_zone(const char* zone) {
    _putenv_s("TZ", zone ? zone : "");
    _tzset();
}


void reload_zone() { _tzset(); }

}  // namespace system_calendar
}  // namespace platform
}  // namespace wl
