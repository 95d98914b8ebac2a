#pragma once
// Time points and durations: signed 64-bit counts of 100-ns ticks, time
// points counted from 1970-01-01 00:00:00 UTC. Texts are local wall-clock
// time without a zone suffix.

#include <cstdint>
#include <string>

namespace wl {

using time_point = std::int64_t;
using duration = std::int64_t;

constexpr std::int64_t ticks_per_second = 10000000;

// The three text forms of a time point.
extern const char* const api_time_format;     // "%Y-%m-%d %H:%M:%S"
extern const char* const iso_time_format;     // "%Y%m%dT%H%M%S"
extern const char* const simple_time_format;  // "%Y-%b-%d %H:%M:%S"

// The current time point, from the platform's precise wall clock.
time_point current_time();

// The unset time point: tick 0, the same in every time zone.
time_point invalid_time();

// The start of tomorrow in local time.
time_point midnight();

// Whole seconds of a time point (toward zero).
std::int64_t whole_seconds(time_point t);

std::string time_to_api_string(time_point t);     // throws std::runtime_error on a failed conversion
std::string time_to_iso_string(time_point t);     // empty on a failed conversion
std::string time_to_simple_string(time_point t);  // "Invalid Time" for invalid_time or a failure

std::string duration_to_string(duration d);
duration duration_from_string(const std::string& text);

// Parses text with one of the three formats. A text that does not match
// keeps the fields read before the mismatch; without a year the result is
// -10,000,000 ticks. A date the calendar cannot represent (before 1970 or
// after 3002, local time) is invalid_time.
time_point time_from_string(const std::string& text, const std::string& format);

// As time_from_string, but also tells whether the whole text matched the
// whole format (for callers that must tell a mismatch from a real time).
time_point time_from_string(const std::string& text, const std::string& format, bool& matched);

}  // namespace wl
