#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/wait.h"
#include "support/fakes/fake_clock.h"
#include "support/installed.h"

namespace {

using namespace std::chrono_literals;
using wl::platform::wait_signal;

TEST(WaitTest, ALoopOfOneSecondPassesRunsThroughAnHourOfFakeTimeAtOnce) {
    wl::tests::installed<wl::tests::fake_clock> clock;
    wait_signal stop;
    std::atomic<int> passes{0};
    std::thread worker([&] {
        while (!stop.wait_for(1s)) ++passes;
    });
    for (int second = 0; second < 3600; ++second) {
        ASSERT_TRUE(clock.await_waiting(1)) << "the worker never reached its wait";
        const int before = passes.load();
        clock.advance_seconds(1);
        // The pass that the second released is counted before the worker waits again.
        for (int spin = 0; spin < 2000000 && passes.load() == before; ++spin) std::this_thread::yield();
    }
    stop.wake();
    worker.join();
    EXPECT_EQ(passes.load(), 3600);
}

TEST(WaitTest, AWaitEndsOnlyWhenTheClockReachesItsDeadline) {
    wl::tests::installed<wl::tests::fake_clock> clock;
    wait_signal signal;
    std::atomic<bool> done{false};
    std::atomic<bool> woken{true};
    std::thread waiter([&] {
        woken = signal.wait_for(10s);
        done = true;
    });
    ASSERT_TRUE(clock.await_waiting(1));
    clock.advance_seconds(9);
    ASSERT_TRUE(clock.await_waiting(1));
    EXPECT_FALSE(done.load());
    clock.advance(999ms);
    ASSERT_TRUE(clock.await_waiting(1));
    EXPECT_FALSE(done.load());
    clock.advance(1ms);
    waiter.join();
    EXPECT_TRUE(done.load());
    EXPECT_FALSE(woken.load());
}

TEST(WaitTest, AWakeEndsTheWaitAndIsUsedUpOnce) {
    wl::tests::installed<wl::tests::fake_clock> clock;
    wait_signal signal;
    signal.wake();  // before anybody waits: the next wait returns at once
    EXPECT_TRUE(signal.wait_for(1h));
    std::atomic<bool> woken{false};
    std::thread waiter([&] { woken = signal.wait_for(1h); });
    ASSERT_TRUE(clock.await_waiting(1));
    signal.wake();
    waiter.join();
    EXPECT_TRUE(woken.load());
    EXPECT_EQ(clock.waiting(), 0u);
    // A wait whose deadline has passed already does not block.
    EXPECT_FALSE(signal.wait_for(0s));
}

TEST(WaitTest, TheSystemClockWaitsForRealTimeWithoutAFake) {
    wait_signal signal;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(signal.wait_for(20ms));
    EXPECT_GE(std::chrono::steady_clock::now() - start, 20ms);
}

}  // namespace
