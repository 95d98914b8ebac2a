#include "WLCore/wl_time.h"

#include <cerrno>
#include <cstdio>
#include <stdexcept>

#include "WLCore/debug_log.h"
#include "platform/calendar.h"
#include "platform/clock.h"

namespace wl {

const char* const api_time_format = "%Y-%m-%d %H:%M:%S";
const char* const iso_time_format = "%Y%m%dT%H%M%S";
const char* const simple_time_format = "%Y-%b-%d %H:%M:%S";

namespace {

// Texts are always in the classic locale, whatever the user's language.
const char* const month_names[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// The time texts of the debug log's own stamp report their failures to the
// log; this keeps such a report from nesting more than one level.
thread_local int failure_report_depth = 0;

void report_failure(const std::string& text) {
    if (failure_report_depth > 0) return;
    ++failure_report_depth;
    debug_log::write(text, log_mask::error);
    --failure_report_depth;
}

// As "%0*d" would write it. Every activity row has two time texts, so the
// usual case (a number that is not negative) is written by hand.
void append_number(std::string& out, int value, int width) {
    char buffer[16];
    if (value < 0) {
        std::snprintf(buffer, sizeof buffer, "%0*d", width, value);
        out += buffer;
        return;
    }
    int count = 0;
    for (unsigned rest = static_cast<unsigned>(value); count == 0 || rest != 0; rest /= 10)
        buffer[count++] = static_cast<char>('0' + rest % 10);
    for (int pad = count; pad < width; ++pad) out += '0';
    while (count > 0) out += buffer[--count];
}

std::string format_record(const platform::calendar_record& record, const char* format) {
    std::string out;
    for (const char* p = format; *p; ++p) {
        if (*p != '%' || !p[1]) {
            out += *p;
            continue;
        }
        switch (*++p) {
            case 'Y': append_number(out, record.year + 1900, 4); break;
            case 'm': append_number(out, record.month + 1, 2); break;
            case 'd': append_number(out, record.day, 2); break;
            case 'H': append_number(out, record.hour, 2); break;
            case 'M': append_number(out, record.minute, 2); break;
            case 'S': append_number(out, record.second, 2); break;
            case 'b': out += (record.month >= 0 && record.month < 12) ? month_names[record.month] : "?"; break;
            case '%': out += '%'; break;
            default:
                out += '%';
                out += *p;
        }
    }
    return out;
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Reads up to max_digits digits into value when it lies in [low, high].
bool parse_number(const std::string& text, std::size_t& at, int max_digits, int low, int high, int& value) {
    while (at < text.size() && is_space(text[at])) ++at;
    std::size_t start = at;
    long number = 0;
    while (at < text.size() && at - start < static_cast<std::size_t>(max_digits) && is_digit(text[at]))
        number = number * 10 + (text[at++] - '0');
    if (at == start || number < low || number > high) {
        at = start;
        return false;
    }
    value = static_cast<int>(number);
    return true;
}

bool parse_month_name(const std::string& text, std::size_t& at, int& month) {
    for (int m = 0; m < 12; ++m) {
        const char* name = month_names[m];
        std::size_t i = 0;
        while (name[i] && at + i < text.size() && lower(text[at + i]) == lower(name[i])) ++i;
        if (!name[i]) {
            at += i;
            month = m;
            return true;
        }
    }
    return false;
}

// A small strptime for the patterns the time texts use. Stops at the first
// mismatch, keeping the fields read before it; true when all of the format
// was matched.
bool parse_record(const std::string& text, const std::string& format, platform::calendar_record& record) {
    std::size_t at = 0;
    for (std::size_t f = 0; f < format.size(); ++f) {
        char c = format[f];
        if (is_space(c)) {
            while (at < text.size() && is_space(text[at])) ++at;
            continue;
        }
        if (c != '%' || f + 1 == format.size()) {
            if (at >= text.size() || text[at] != c) return false;
            ++at;
            continue;
        }
        int value = 0;
        bool ok = false;
        switch (format[++f]) {
            case 'Y':
                ok = parse_number(text, at, 4, 0, 9999, value);
                if (ok) record.year = value - 1900;
                break;
            case 'm':
                ok = parse_number(text, at, 2, 1, 12, value);
                if (ok) record.month = value - 1;
                break;
            case 'd':
                ok = parse_number(text, at, 2, 1, 31, value);
                if (ok) record.day = value;
                break;
            case 'H':
                ok = parse_number(text, at, 2, 0, 23, value);
                if (ok) record.hour = value;
                break;
            case 'M':
                ok = parse_number(text, at, 2, 0, 59, value);
                if (ok) record.minute = value;
                break;
            case 'S':
                ok = parse_number(text, at, 2, 0, 61, value);
                if (ok) record.second = value;
                break;
            case 'b':
                ok = parse_month_name(text, at, value);
                if (ok) record.month = value;
                break;
            case '%':
                ok = at < text.size() && text[at] == '%';
                if (ok) ++at;
                break;
            default:
                ok = false;
        }
        if (!ok) return false;
    }
    return true;
}

}  // namespace

time_point current_time() { return platform::current_clock().wall_ticks(); }

time_point invalid_time() {
    platform::calendar_record epoch;
    epoch.year = 70;
    epoch.day = 1;
    epoch.daylight_saving = 0;
    return platform::seconds_from_utc(epoch) * ticks_per_second;
}

std::int64_t whole_seconds(time_point t) { return t / ticks_per_second; }

time_point midnight() {
    platform::calendar_record today;
    int error = 0;
    if (!platform::local_calendar(whole_seconds(current_time()), today, error)) {
        report_failure("[midnight] localtime failed, error: " + platform::error_text(error));
        today = platform::calendar_record();
        today.daylight_saving = 0;
    }
    platform::calendar_record tomorrow;
    tomorrow.year = today.year;
    tomorrow.month = today.month;
    tomorrow.day = today.day + 1;
    tomorrow.daylight_saving = -1;
    return platform::seconds_from_local(tomorrow) * ticks_per_second;
}

std::string time_to_api_string(time_point t) {
    platform::calendar_record record;
    int error = 0;
    std::int64_t seconds = whole_seconds(t);
    if (!platform::local_calendar(seconds, record, error)) {
        report_failure("[time_to_api_string] localtime failed, tt: " + std::to_string(seconds) +
                       " error: " + platform::error_text(error));
        throw std::runtime_error("localtime failed");
    }
    return format_record(record, api_time_format);
}

std::string time_to_iso_string(time_point t) {
    platform::calendar_record record;
    int error = 0;
    if (!platform::local_calendar(whole_seconds(t), record, error)) {
        report_failure("[time_to_iso_string] localtime failed, error: " + platform::error_text(error));
        return std::string();
    }
    return format_record(record, iso_time_format);
}

std::string time_to_simple_string(time_point t) {
    platform::calendar_record record;
    int error = 0;
    if (!platform::local_calendar(whole_seconds(t), record, error)) {
        report_failure("[time_to_simple_string] localtime failed, error: " + platform::error_text(error));
        return "Invalid Time";
    }
    if (t == invalid_time()) return "Invalid Time";
    return format_record(record, simple_time_format);
}

std::string duration_to_string(duration d) {
    std::int64_t s = whole_seconds(d);
    if (s < 0) s = -s;
    if (s > 86399) s = 86399;
    platform::calendar_record record;
    record.hour = static_cast<int>(s / 3600);
    record.minute = static_cast<int>((s - record.hour * 3600) / 60);
    record.second = static_cast<int>(s % 60);
    return format_record(record, "%H:%M:%S");
}

duration duration_from_string(const std::string& text) {
    platform::calendar_record record;
    record.daylight_saving = 0;
    parse_record(text, "%H:%M:%S", record);
    std::int32_t total = record.hour * 3600 + record.minute * 60 + record.second;
    debug_log::write("[duration from string] " + std::to_string(record.hour) + std::to_string(record.minute) +
                         std::to_string(record.second) + " " + std::to_string(total),
                     log_mask::user_4);
    return static_cast<duration>(total) * ticks_per_second;
}

time_point time_from_string(const std::string& text, const std::string& format, bool& matched) {
    platform::calendar_record record;
    record.daylight_saving = 0;
    matched = parse_record(text, format, record);
    record.daylight_saving = -1;
    const std::int64_t seconds = platform::seconds_from_local(record);
    // A date read but outside what the calendar represents (before 1970,
    // after 3002) is no time: it must not become one second before 1970,
    // which is saved as "Invalid Time" and read back as something else.
    const bool date_read = matched || record.year != 0;
    if (seconds == -1 && date_read) return invalid_time();
    return seconds * ticks_per_second;
}

time_point time_from_string(const std::string& text, const std::string& format) {
    bool matched = false;
    return time_from_string(text, format, matched);
}

}  // namespace wl
