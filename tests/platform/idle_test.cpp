#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>

#include "support/fakes/fake_idle.h"
#include "support/installed.h"
#include "platform/idle.h"

namespace {

using namespace wl::platform;

// Ticks apart on the 32-bit counter, across a wrap.
std::uint32_t ticks_between(std::uint32_t earlier, std::uint32_t later) { return later - earlier; }

TEST(IdleTest, FakeReplacesTheSystemUntilItGoes) {
    const std::uint32_t far_from_now = system_tick_count() + 0x40000000u;
    {
        wl::tests::installed<wl::tests::fake_idle> fake;
        fake.set_tick_count(5000);
        fake.set_idle_milliseconds(1500);
        std::uint32_t tick = 0;
        ASSERT_TRUE(current_idle().last_input_tick(tick));
        EXPECT_EQ(tick, 3500u);
        EXPECT_EQ(current_idle().tick_count(), 5000u);

        fake.set_tick_count(100);
        fake.set_idle_milliseconds(300);  // before the counter last wrapped
        ASSERT_TRUE(current_idle().last_input_tick(tick));
        EXPECT_EQ(tick, 0xFFFFFFFFu - 199u);

        fake.set_available(false);
        EXPECT_FALSE(current_idle().last_input_tick(tick));
        fake.set_tick_count(far_from_now);
        EXPECT_EQ(current_idle().tick_count(), far_from_now);
    }
    // Read one after the other: as two arguments of one call their order
    // would be unspecified, and a millisecond between them could read as a
    // step back across the whole counter.
    const std::uint32_t system_now = system_tick_count();
    const std::uint32_t service_now = current_idle().tick_count();
    EXPECT_LT(ticks_between(system_now, service_now), 10000u);
}

TEST(IdleTest, SystemTickCountCountsMilliseconds) {
    const std::uint32_t first = system_tick_count();
    const std::uint32_t second = system_tick_count();
    EXPECT_LT(ticks_between(first, second), 10000u);
}

TEST(IdleTest, SystemLastInputLiesBeforeNowAndStaysPut) {
    std::uint32_t first = 0;
#ifndef _WIN32
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) {
        // Without a display there is no idle information.
        EXPECT_FALSE(system_last_input_tick(first));
        return;
    }
    if (!system_last_input_tick(first)) GTEST_SKIP() << "the display has no screen-saver extension";
#else
    ASSERT_TRUE(system_last_input_tick(first));
#endif
    const std::uint32_t now = system_tick_count();
    EXPECT_LT(ticks_between(first, now), 0x80000000u) << "the last input lies after now";
    std::uint32_t second = 0;
    ASSERT_TRUE(system_last_input_tick(second));
    // Nobody types during the test, so the last input does not move (beyond
    // the rounding of two readings).
    const std::uint32_t moved = ticks_between(first, second);
    EXPECT_TRUE(moved <= 50u || moved >= 0xFFFFFFFFu - 50u) << moved;
}

}  // namespace
