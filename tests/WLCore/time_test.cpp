#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "WLCore/wl_time.h"
#include "platform/calendar.h"
#include "support/fakes/fake_clock.h"
#include "support/installed.h"
#include "support/time_zone_guard.h"

namespace {

using namespace wl;
using wl::tests::time_zone_guard;

constexpr std::int64_t second = ticks_per_second;
// 2001-01-01 04:00:00 UTC and 2020-02-14 01:23:45 UTC.
constexpr time_point y2001_0400_utc = 978321600LL * second;
constexpr time_point y2020_utc = 1581643425LL * second;

TEST(TimeTest, InvalidTimeIsTickZeroInEveryZone) {
    for (const char* zone : {"UTC0", "EST5EDT", "CET-1CEST", "JST-9"}) {
        time_zone_guard guard(zone);
        EXPECT_EQ(invalid_time(), 0) << zone;
        EXPECT_EQ(time_to_simple_string(invalid_time()), "Invalid Time") << zone;
    }
}

TEST(TimeTest, EpochPrintsAsLocalTimeExceptInTheSimpleForm) {
    time_zone_guard guard("EST5EDT");
    EXPECT_EQ(time_to_api_string(invalid_time()), "1969-12-31 19:00:00");
    EXPECT_EQ(time_to_iso_string(invalid_time()), "19691231T190000");
    EXPECT_EQ(time_to_simple_string(second), "1969-Dec-31 19:00:01");
}

TEST(TimeTest, FormsDropTheSubSecondPart) {
    time_zone_guard guard("UTC0");
    EXPECT_EQ(time_to_api_string(y2020_utc + 5), "2020-02-14 01:23:45");
    EXPECT_EQ(time_to_iso_string(y2020_utc + 5), "20200214T012345");
    EXPECT_EQ(time_to_simple_string(y2020_utc + 5), "2020-Feb-14 01:23:45");
    EXPECT_EQ(time_to_simple_string(y2020_utc + second - 1), "2020-Feb-14 01:23:45");
}

TEST(TimeTest, TheThreeFormsParseToTheSameLocalTime) {
    struct row {
        const char* api;
        const char* simple;
        const char* iso;
    };
    const row rows[] = {
        {"2001-01-01 00:00:00", "2001-Jan-01 00:00:00", "20010101T000000"},
        {"2020-02-14 01:23:45", "2020-Feb-14 01:23:45", "20200214T012345"},
        {"2020-12-31 14:34:56", "2020-Dec-31 14:34:56", "20201231T143456"},
        {"2021-07-04 12:00:00", "2021-Jul-04 12:00:00", "20210704T120000"},
    };
    for (const char* zone : {"UTC0", "EST5EDT"}) {
        time_zone_guard guard(zone);
        for (const row& r : rows) {
            const time_point t = time_from_string(r.api, api_time_format);
            EXPECT_EQ(time_from_string(r.simple, simple_time_format), t) << zone << " " << r.api;
            EXPECT_EQ(time_from_string(r.iso, iso_time_format), t) << zone << " " << r.api;
            EXPECT_EQ(time_to_api_string(t), r.api) << zone;
            EXPECT_EQ(time_to_simple_string(t), r.simple) << zone;
            EXPECT_EQ(time_to_iso_string(t), r.iso) << zone;
        }
    }
}

TEST(TimeTest, ParsingUsesTheLocalZoneAndDaylightSaving) {
    time_zone_guard guard("EST5EDT");
    // January is standard time (UTC-5), July daylight time (UTC-4).
    EXPECT_EQ(time_from_string("2001-01-01 00:00:00", api_time_format), 978325200LL * second);
    // The run-time of wine applies no daylight saving to a zone set through
    // TZ; summer time is checked where the zone knows it.
    platform::calendar_record july;
    int error = 0;
    ASSERT_TRUE(platform::local_calendar(1625414400LL, july, error));
    if (july.daylight_saving != 1) GTEST_SKIP() << "this run-time has no daylight saving for TZ zones";
    EXPECT_EQ(time_from_string("2021-07-04 12:00:00", api_time_format), 1625414400LL * second);
}

TEST(TimeTest, MonthNamesAreEnglishWhateverTheCase) {
    time_zone_guard guard("UTC0");
    const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    for (int m = 0; m < 12; ++m) {
        std::string text = std::string("2019-") + months[m] + "-15 10:00:00";
        const time_point t = time_from_string(text, simple_time_format);
        EXPECT_EQ(time_to_simple_string(t), text);
        std::string upper = text;
        for (char& c : upper) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
        EXPECT_EQ(time_from_string(upper, simple_time_format), t);
    }
}

TEST(TimeTest, TextWithoutAYearIsRefused) {
    time_zone_guard guard("UTC0");
    bool matched = true;
    EXPECT_EQ(time_from_string("", simple_time_format, matched), -10000000);
    EXPECT_FALSE(matched);
    EXPECT_EQ(time_from_string("Invalid Time", simple_time_format), -10000000);
    EXPECT_EQ(time_from_string("garbage", api_time_format), -10000000);
    // A mismatch after the year keeps the fields read before it.
    EXPECT_EQ(time_from_string("2001-01-01 10:xx:00", api_time_format, matched),
              time_from_string("2001-01-01 10:00:00", api_time_format));
    EXPECT_FALSE(matched);
    time_from_string("2001-Jan-01 10:00:00", simple_time_format, matched);
    EXPECT_TRUE(matched);
}

// A date the calendar cannot represent is no time at all, in every form and
// every zone: it never drifts to one second before 1970.
TEST(TimeTest, DatesOutsideTheCalendarsRangeReadAsInvalidTime) {
    const struct {
        const char* text;
        const char* format;
    } cases[] = {
        {"1013-Dec-21 22:19:39", simple_time_format}, {"1968-06-01 00:00:00", api_time_format},
        {"3003-01-01 00:00:00", api_time_format},     {"10131221T221939", iso_time_format},
        {"1969-Dec-31 12:00:00", simple_time_format},
    };
    for (const char* zone : {"UTC0", "EST5EDT", "CET-1CEST"}) {
        time_zone_guard guard(zone);
        for (const auto& one : cases) {
            bool matched = false;
            EXPECT_EQ(time_from_string(one.text, one.format, matched), invalid_time()) << one.text << " " << zone;
            EXPECT_TRUE(matched) << one.text;
            // Written and read again, it stays what it is.
            EXPECT_EQ(time_to_simple_string(time_from_string(one.text, one.format)), "Invalid Time") << one.text;
        }
    }
    time_zone_guard guard("UTC0");
    EXPECT_GT(time_from_string("3000-01-01 00:00:00", api_time_format), 0);
    EXPECT_EQ(time_from_string("1970-01-01 00:00:01", api_time_format), ticks_per_second);
}

TEST(TimeTest, TimesBefore1970FailToPrint) {
    time_zone_guard guard("UTC0");
    EXPECT_EQ(time_to_simple_string(-10000000), "Invalid Time");
    EXPECT_EQ(time_to_iso_string(-10000000), "");
    EXPECT_THROW(time_to_api_string(-10000000), std::runtime_error);
    try {
        time_to_api_string(-20000000);
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "localtime failed");
    }
}

TEST(TimeTest, DurationTexts) {
    struct row {
        const char* text;
        duration value;
    };
    const row rows[] = {
        {"00:00:00", 0},
        {"01:00:00", 36000000000LL},
        {"00:00:01", 10000000LL},
        {"01:30:05", 5405LL * second},
        {"23:59:59", 86399LL * second},
    };
    for (const row& r : rows) {
        EXPECT_EQ(duration_from_string(r.text), r.value) << r.text;
        EXPECT_EQ(duration_to_string(r.value), r.text) << r.text;
    }
    EXPECT_EQ(duration_to_string(-36000000000LL), "01:00:00");
    EXPECT_EQ(duration_to_string(864000000000LL), "23:59:59");
    EXPECT_EQ(duration_to_string(5 * second + 9999999), "00:00:05");
    EXPECT_EQ(duration_from_string(""), 0);
    EXPECT_EQ(duration_from_string("soon"), 0);
    EXPECT_EQ(duration_from_string("02:1x:00"), (2LL * 3600 + 60) * second);  // minute "1" was read
}

TEST(TimeTest, ArithmeticOnTicks) {
    time_zone_guard guard("UTC0");
    const duration hour = duration_from_string("01:00:00");
    EXPECT_EQ(time_to_api_string(y2001_0400_utc + hour), "2001-01-01 05:00:00");
    EXPECT_EQ(time_to_api_string(y2001_0400_utc - hour), "2001-01-01 03:00:00");
}

TEST(TimeTest, CurrentTimeComesFromThePlatformClock) {
    wl::tests::installed<wl::tests::fake_clock> clock(y2020_utc + 1234);
    EXPECT_EQ(current_time(), y2020_utc + 1234);
    clock.advance_seconds(2);
    EXPECT_EQ(current_time(), y2020_utc + 2 * second + 1234);
}

TEST(TimeTest, SystemClockIsNearTheCalendarNow) {
    // 2024-01-01 and 2100-01-01: the clock is in 100-ns ticks since 1970.
    EXPECT_GT(current_time(), 1704067200LL * second);
    EXPECT_LT(current_time(), 4102444800LL * second);
}

TEST(TimeTest, MidnightIsTheStartOfTomorrow) {
    struct row {
        const char* zone;
        const char* now;
        const char* expected;
    };
    const row rows[] = {
        {"UTC0", "2020-12-31 23:59:59", "2021-01-01 00:00:00"},
        {"EST5EDT", "2020-12-31 23:59:59", "2021-01-01 00:00:00"},
        {"EST5EDT", "2021-02-28 00:00:00", "2021-03-01 00:00:00"},
        {"EST5EDT", "2020-02-28 12:00:00", "2020-02-29 00:00:00"},
        {"CET-1CEST", "2021-06-30 08:15:00", "2021-07-01 00:00:00"},
    };
    for (const row& r : rows) {
        time_zone_guard guard(r.zone);
        wl::tests::installed<wl::tests::fake_clock> clock(time_from_string(r.now, api_time_format));
        EXPECT_EQ(time_to_api_string(midnight()), r.expected) << r.zone << " " << r.now;
    }
}

TEST(TimeTest, TextsCarryNoZone) {
    std::string written;
    time_point t;
    {
        time_zone_guard guard("UTC0");
        t = y2020_utc;
        written = time_to_simple_string(t);
    }
    time_zone_guard guard("EST5EDT");
    EXPECT_EQ(time_from_string(written, simple_time_format) - t, 5LL * 3600 * second);
}

}  // namespace
