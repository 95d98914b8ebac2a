#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "WLCore/config.h"
#include "platform/calendar.h"
#include "support/fakes/fake_clock.h"
#include "support/installed.h"
#include "support/config_guard.h"
#include "support/time_zone_guard.h"

namespace wl {
namespace {

using tests::config_guard;
using tests::time_zone_guard;

constexpr std::int64_t second = ticks_per_second;
constexpr std::int32_t monday_to_friday = 62;
constexpr std::int32_t nine = 9 * 3600;
constexpr std::int32_t five_pm = 17 * 3600;

// A local wall-clock time in the zone in force, as wall ticks.
time_point local(int year, int month, int day, int hour, int minute, int second_of_minute) {
    platform::calendar_record record;
    record.year = year - 1900;
    record.month = month - 1;
    record.day = day;
    record.hour = hour;
    record.minute = minute;
    record.second = second_of_minute;
    record.daylight_saving = -1;
    return platform::seconds_from_local(record) * second;
}

std::string local_text(std::optional<time_point> moment) {
    return moment ? time_to_api_string(*moment) : std::string("nothing");
}

struct schedule {
    bool enabled;
    std::int32_t days;
    std::int32_t start;
    std::int32_t stop;
};

void apply(config& c, const schedule& s) {
    c.set_logging_schedule_enabled(s.enabled);
    c.set_logging_scheduled_days(s.days);
    c.set_logging_scheduled_start_hour(s.start);
    c.set_logging_scheduled_stop_hour(s.stop);
}

// The week of Monday 2024-03-04.
TEST(ConfigScheduleTest, WithinScheduleFollowsLocalDaysAndHours) {
    struct row {
        const char* name;
        schedule plan;
        int day;  // of March 2024
        int hour, minute, second_of_minute;
        bool within;
    };
    const schedule office = {true, monday_to_friday, nine, five_pm};
    const schedule whole_days = {true, 127, 0, 86400};
    const row rows[] = {
        {"Saturday noon", office, 9, 12, 0, 0, false},
        {"Monday at the start", office, 4, 9, 0, 0, true},
        {"Monday at the stop (exclusive)", office, 4, 17, 0, 0, false},
        {"Monday just before the start", office, 4, 8, 59, 59, false},
        {"Monday just before the stop", office, 4, 16, 59, 59, true},
        {"Friday noon", office, 8, 12, 0, 0, true},
        {"Sunday noon", office, 3, 12, 0, 0, false},
        {"schedule off on Saturday", {false, monday_to_friday, nine, five_pm}, 9, 12, 0, 0, true},
        {"no day at all while off", {false, 0, 0, 0}, 9, 12, 0, 0, true},
        {"whole days at midnight", whole_days, 5, 0, 0, 0, true},
        {"whole days at the last second", whole_days, 5, 23, 59, 59, true},
        {"no days", {true, 0, 0, 86400}, 5, 12, 0, 0, false},
    };
    for (const char* zone : {"UTC0", "EST5EDT", "JST-9"}) {
        time_zone_guard zone_guard(zone);
        for (const auto& r : rows) {
            SCOPED_TRACE(std::string(zone) + ": " + r.name);
            wl::tests::installed<wl::tests::fake_clock> clock(local(2024, 3, r.day, r.hour, r.minute, r.second_of_minute));
            config_guard guard;
            apply(guard.settings(), r.plan);
            EXPECT_EQ(guard.settings().is_within_logging_schedule(), r.within);
        }
    }
}

TEST(ConfigScheduleTest, NextScheduleTimeTable) {
    time_zone_guard zone_guard("UTC0");
    struct row {
        const char* name;
        schedule plan;
        time_point now;
        std::int32_t seconds_of_day;
        std::optional<time_point> expected;
    };
    const schedule office = {true, monday_to_friday, nine, five_pm};
    const std::int32_t monday = 1 << 1, tuesday = 1 << 2;
    const row rows[] = {
        {"schedule off", {false, monday_to_friday, nine, five_pm}, local(2024, 3, 4, 8, 0, 0), nine, std::nullopt},
        {"no day bits", {true, 0, nine, five_pm}, local(2024, 3, 4, 8, 0, 0), nine, std::nullopt},
        {"only a bit beyond the week", {true, 128, nine, five_pm}, local(2024, 3, 4, 8, 0, 0), nine, std::nullopt},
        {"start equals stop", {true, 127, nine, nine}, local(2024, 3, 4, 8, 0, 0), nine, std::nullopt},
        {"start after stop", {true, 127, five_pm, nine}, local(2024, 3, 4, 8, 0, 0), nine, std::nullopt},
        {"later today", office, local(2024, 3, 4, 8, 0, 0), nine, local(2024, 3, 4, 9, 0, 0)},
        {"exactly now is not later", office, local(2024, 3, 4, 9, 0, 0), nine, local(2024, 3, 5, 9, 0, 0)},
        {"a moment past the time", office, local(2024, 3, 4, 9, 0, 0) + second / 2, nine, local(2024, 3, 5, 9, 0, 0)},
        {"the stop today", office, local(2024, 3, 4, 10, 0, 0), five_pm, local(2024, 3, 4, 17, 0, 0)},
        {"over the weekend", office, local(2024, 3, 8, 18, 0, 0), nine, local(2024, 3, 11, 9, 0, 0)},
        {"a week later on the only day", {true, monday, nine, five_pm}, local(2024, 3, 4, 10, 0, 0), nine,
         local(2024, 3, 11, 9, 0, 0)},
        {"late on the only day", {true, monday, nine, five_pm}, local(2024, 3, 4, 23, 0, 0), nine,
         local(2024, 3, 11, 9, 0, 0)},
        {"midnight of the only day", {true, monday, 0, 86400}, local(2024, 3, 4, 10, 0, 0), 86400,
         local(2024, 3, 5, 0, 0, 0)},
        {"midnight between two days runs on", {true, monday | tuesday, 0, 86400}, local(2024, 3, 4, 10, 0, 0), 86400,
         local(2024, 3, 6, 0, 0, 0)},
        {"midnight counts when the start is not midnight", {true, monday | tuesday, 3600, 86400},
         local(2024, 3, 4, 10, 0, 0), 86400, local(2024, 3, 5, 0, 0, 0)},
        {"every midnight runs on", {true, 127, 0, 86400}, local(2024, 3, 4, 10, 0, 0), 86400, std::nullopt},
        {"start of the next day", office, local(2024, 3, 4, 10, 0, 0), 0, local(2024, 3, 5, 0, 0, 0)},
        {"seconds within the minute", office, local(2024, 3, 4, 10, 0, 0), nine + 65, local(2024, 3, 5, 9, 1, 5)},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        wl::tests::installed<wl::tests::fake_clock> clock(r.now);
        config_guard guard;
        apply(guard.settings(), r.plan);
        EXPECT_EQ(local_text(guard.settings().next_logging_schedule_time(r.seconds_of_day)), local_text(r.expected));
    }
}

TEST(ConfigScheduleTest, NextScheduleTimeLeavesDaylightSavingToTheCalendar) {
    time_zone_guard zone_guard("EST5EDT");
    platform::calendar_record july;
    int error = 0;
    ASSERT_TRUE(platform::local_calendar(1625414400LL, july, error));
    if (july.daylight_saving != 1) GTEST_SKIP() << "this run-time has no daylight saving for TZ zones";

    // Saturday noon in standard time; Sunday 2024-03-10 is the first day of
    // daylight time, so 09:00 then is 13:00 UTC, not 14:00.
    wl::tests::installed<wl::tests::fake_clock> clock(local(2024, 3, 9, 12, 0, 0));
    config_guard guard;
    apply(guard.settings(), {true, 127, 0, five_pm});
    const std::optional<time_point> next = guard.settings().next_logging_schedule_time(nine);
    ASSERT_TRUE(next.has_value());
    EXPECT_EQ(*next, 1710075600LL * second);
}

TEST(ConfigScheduleTest, LocalTimeThatCannotBeHad) {
    time_zone_guard zone_guard("UTC0");
    wl::tests::installed<wl::tests::fake_clock> clock(-100 * second);
    config_guard guard;
    config& c = guard.settings();
    apply(c, {true, monday_to_friday, nine, five_pm});
    EXPECT_TRUE(c.is_within_logging_schedule());
    EXPECT_FALSE(c.next_logging_schedule_time(nine).has_value());
    const std::string log = guard.log_text();
    EXPECT_NE(log.find(":2:[config:is_within_logging_schedule] localtime failed, logging anyway"), std::string::npos);
    EXPECT_NE(log.find(":2:[config:next_logging_schedule_time] localtime failed"), std::string::npos);
}

TEST(ConfigScheduleTest, DescriptionNamesEveryPart) {
    config_guard guard;
    config& c = guard.settings();
    EXPECT_EQ(c.describe_logging_schedule(), "disabled days=127 start=0 stop=86400");
    apply(c, {true, monday_to_friday, nine, five_pm});
    EXPECT_EQ(c.describe_logging_schedule(), "enabled days=62 start=32400 stop=61200");
    c.set_logging_scheduled_days(63);
    EXPECT_NE(c.describe_logging_schedule(), "enabled days=62 start=32400 stop=61200");
}

}  // namespace
}  // namespace wl
