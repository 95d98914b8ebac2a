#include <gtest/gtest.h>

#include "platform/calendar.h"
#include "platform/calendar_system.h"
#include "support/fakes/fake_clock.h"
#include "support/installed.h"
#include "support/time_zone_guard.h"

namespace {

using namespace wl::platform;

TEST(ClockTest, FakeClockReplacesBothClocksUntilItGoes) {
    const auto real_steady = current_clock().steady_now();
    {
        wl::tests::installed<wl::tests::fake_clock> fake(42);
        EXPECT_EQ(current_clock().wall_ticks(), 42);
        const auto before = current_clock().steady_now();
        fake.advance_seconds(3);
        EXPECT_EQ(current_clock().wall_ticks(), 42 + 30000000);
        EXPECT_EQ(current_clock().steady_now() - before, std::chrono::seconds(3));
        fake.advance_ticks(-100);  // the wall clock can go back, the steady one cannot
        EXPECT_EQ(current_clock().wall_ticks(), 42 + 30000000 - 100);
        EXPECT_EQ(current_clock().steady_now() - before, std::chrono::seconds(3));
    }
    EXPECT_GE(current_clock().steady_now(), real_steady);
    EXPECT_GT(current_clock().wall_ticks(), 1704067200LL * 10000000);
}

TEST(CalendarTest, RefusesWhatTheWindowsRunTimeRefuses) {
    wl::tests::time_zone_guard guard("UTC0");
    calendar_record record;
    int error = 0;
    EXPECT_FALSE(local_calendar(-1, record, error));
    EXPECT_EQ(error_text(error), error_text(EINVAL));
    EXPECT_FALSE(utc_calendar(-1, record, error));

    calendar_record zero;
    EXPECT_EQ(seconds_from_local(zero), -1);  // year 1900
    calendar_record late;
    late.year = 1103;
    late.day = 1;
    EXPECT_EQ(seconds_from_local(late), -1);
    calendar_record y1969;
    y1969.year = 69;
    y1969.month = 11;
    y1969.day = 31;
    EXPECT_EQ(seconds_from_utc(y1969), -1);  // before the epoch
}

TEST(CalendarTest, ConvertsBothWaysAndNormalises) {
    wl::tests::time_zone_guard guard("EST5EDT");
    calendar_record record;
    int error = 0;
    ASSERT_TRUE(local_calendar(978325200, record, error));  // 2001-01-01 05:00 UTC
    EXPECT_EQ(record.year, 101);
    EXPECT_EQ(record.month, 0);
    EXPECT_EQ(record.day, 1);
    EXPECT_EQ(record.hour, 0);
    ASSERT_TRUE(utc_calendar(978325200, record, error));
    EXPECT_EQ(record.hour, 5);

    calendar_record overflow;
    overflow.year = 100;
    overflow.month = 11;
    overflow.day = 32;  // 2000-12-32 is 2001-01-01
    overflow.daylight_saving = -1;
    EXPECT_EQ(seconds_from_local(overflow), 978325200);
}

}  // namespace

namespace {

TEST(CalendarZoneTest, TheLibrarysZoneIsReadAgainOnlyWhenTheSystemsZoneNameChanges) {
    using wl::platform::system_calendar::follow_zone_name;
    follow_zone_name(u"Test Zone A");  // whatever was seen before, A is now the last seen
    EXPECT_FALSE(follow_zone_name(u"Test Zone A"));
    EXPECT_TRUE(follow_zone_name(u"Test Zone B"));
    EXPECT_FALSE(follow_zone_name(u"Test Zone B"));
    EXPECT_FALSE(follow_zone_name(u"")) << "a name that cannot be read changes nothing";
    EXPECT_FALSE(follow_zone_name(u"Test Zone B"));
}

}  // namespace
