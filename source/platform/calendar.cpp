#include "platform/calendar.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>

#include "platform/calendar_system.h"
#include "platform/time_zone.h"

namespace wl {
namespace platform {

namespace system_calendar {

bool follow_zone_name(const wide_string& name) {
    static std::mutex mutex;
    static wide_string last;
    std::lock_guard<std::mutex> lock(mutex);
    if (name.empty() || name == last) return false;
    const bool changed = !last.empty();
    last = name;
    if (changed) reload_zone();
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

namespace {

// The Windows run-time converts only these years (counted from 1900).
constexpr int first_year = 69;
constexpr int last_year = 1102;

std::tm to_tm(const calendar_record& record) {
    std::tm value{};
    value.tm_year = record.year;
    value.tm_mon = record.month;
    value.tm_mday = record.day;
    value.tm_hour = record.hour;
    value.tm_min = record.minute;
    value.tm_sec = record.second;
    value.tm_isdst = record.daylight_saving;
    return value;
}

calendar_record from_tm(const std::tm& value) {
    calendar_record record;
    record.year = value.tm_year;
    record.month = value.tm_mon;
    record.day = value.tm_mday;
    record.hour = value.tm_hour;
    record.minute = value.tm_min;
    record.second = value.tm_sec;
    record.daylight_saving = value.tm_isdst > 0 ? 1 : (value.tm_isdst == 0 ? 0 : -1);
    return record;
}

template <typename Convert>
bool to_record(std::int64_t seconds, calendar_record& out, int& error, Convert convert) {
    if (seconds < 0) {
        error = EINVAL;
        return false;
    }
    std::tm value{};
    if (!convert(seconds, value, error)) return false;
    out = from_tm(value);
    return true;
}

template <typename Convert>
std::int64_t to_seconds(const calendar_record& record, Convert convert) {
    if (record.year < first_year || record.year > last_year) return -1;
    std::tm value = to_tm(record);
    std::int64_t seconds = convert(value);
    return seconds < 0 ? -1 : seconds;
}

class system_calendar_service : public calendar_service {
public:
    bool local_from_seconds(std::int64_t seconds, std::tm& out, int& error) override {
        system_calendar::follow_zone_changes();
        return system_calendar::local_from_seconds(seconds, out, error);
    }
    bool utc_from_seconds(std::int64_t seconds, std::tm& out, int& error) override {
        return system_calendar::utc_from_seconds(seconds, out, error);
    }
    std::int64_t local_to_seconds(std::tm& record) override {
        system_calendar::follow_zone_changes();
        return system_calendar::local_to_seconds(record);
    }
    std::int64_t utc_to_seconds(std::tm& record) override { return system_calendar::utc_to_seconds(record); }
};

}  // namespace

template <>
calendar_service& service_slot<calendar_service>::system() {
    static system_calendar_service instance;
    return instance;
}

bool local_calendar(std::int64_t seconds, calendar_record& out, int& error) {
    return to_record(seconds, out, error, [](std::int64_t value, std::tm& record, int& code) {
        return current_calendar().local_from_seconds(value, record, code);
    });
}

bool utc_calendar(std::int64_t seconds, calendar_record& out, int& error) {
    return to_record(seconds, out, error, [](std::int64_t value, std::tm& record, int& code) {
        return current_calendar().utc_from_seconds(value, record, code);
    });
}

std::int64_t seconds_from_local(const calendar_record& record) {
    return to_seconds(record, [](std::tm& value) { return current_calendar().local_to_seconds(value); });
}

std::int64_t seconds_from_utc(const calendar_record& record) {
    return to_seconds(record, [](std::tm& value) { return current_calendar().utc_to_seconds(value); });
}

std::string error_text(int error) {
    // strerror shares one buffer; its text is copied under a lock.
    static std::mutex lock;
    std::lock_guard<std::mutex> guard(lock);
    const char* text = std::strerror(error);
    return text ? std::string(text) : std::string();
}

}  // namespace platform
}  // namespace wl
