#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <time.h>

#include <atomic>
#include <chrono>
#include <mutex>

#include "platform/calendar_system.h"
#include "platform/time_zone.h"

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


bool follow_zone_name(const wide_string& name) {
    static std::mutex mutex;
    static wide_string last;
    std::lock_guard<std::mutex> lock(mutex);
    if (name.empty() || name == last) return false;
    const bool changed = !last.empty();
    last = name;
    if (changed) tzset();
    return changed;
}

void follow_zone_changes() {
    static std::atomic<std::int64_t> next_look{0};
    const std::int64_t now =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
    std::int64_t due = next_look.load();
    if (now < due || !next_look.compare_exchange_strong(due, now + 5)) return;
    follow_zone_name(system_time_zone_key_name());
}

}  // namespace system_calendar
}  // namespace platform
}  // namespace wl
