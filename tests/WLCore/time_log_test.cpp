#include <gtest/gtest.h>

#include <cerrno>
#include <stdexcept>
#include <string>

#include "WLCore/debug_log.h"
#include "WLCore/wl_time.h"
#include "platform/calendar.h"
#include "support/fakes/fake_clock.h"
#include "support/installed.h"
#include "support/data_folder_guard.h"
#include "support/time_zone_guard.h"

namespace {

using namespace wl;

constexpr std::int64_t second = ticks_per_second;
// 2024-03-05 14:07:09 UTC
constexpr time_point march_5_140709_utc = 1709647629LL * second;

class TimeLogTest : public testing::Test {
protected:
    tests::time_zone_guard zone{"UTC0"};
    wl::tests::installed<wl::tests::fake_clock> clock{march_5_140709_utc};
    tests::data_folder_guard data;
    tests::scoped_debug_log log{0x2 | 0x8000};

    static std::string logged() { return tests::scoped_debug_log::contents(); }
};

TEST_F(TimeLogTest, FailedConversionsLogTheirOwnLineWithTheErrorText) {
    const std::string invalid = platform::error_text(EINVAL);
    ASSERT_FALSE(invalid.empty());

    EXPECT_EQ(time_to_simple_string(-10000000), "Invalid Time");
    EXPECT_EQ(logged(), "20240305T140709:2:[time_to_simple_string] localtime failed, error: " + invalid + "\n");

    debug_log::restart();
    EXPECT_EQ(time_to_iso_string(-10000000), "");
    EXPECT_EQ(logged(), "20240305T140709:2:[time_to_iso_string] localtime failed, error: " + invalid + "\n");

    debug_log::restart();
    EXPECT_THROW(time_to_api_string(-25000000), std::runtime_error);
    EXPECT_EQ(logged(), "20240305T140709:2:[time_to_api_string] localtime failed, tt: -2 error: " + invalid + "\n");
}

TEST_F(TimeLogTest, MidnightOfAClockBefore1970LogsOnceAndGivesMinusOneSecond) {
    clock.set_wall_ticks(-10000000);
    EXPECT_EQ(midnight(), -10000000);
    // The log line's own stamp fails too; that failure is not reported again.
    EXPECT_EQ(logged(), ":2:[midnight] localtime failed, error: " + platform::error_text(EINVAL) + "\n");
}

TEST_F(TimeLogTest, DurationFromStringLogsItsFieldsAndTotal) {
    EXPECT_EQ(duration_from_string("01:30:05"), 5405LL * second);
    EXPECT_EQ(logged(), "20240305T140709:32768:[duration from string] 1305 5405\n");
}

}  // namespace
