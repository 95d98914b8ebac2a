#include "platform/stop_requests.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

#if !defined(_WIN32)
#include <signal.h>
#include <unistd.h>
#endif

namespace {

#if !defined(_WIN32)
// SIGTERM, once listened for, no longer ends the process: it becomes a
// request that the program's loop sees, and stays seen. A loop asleep
// until its next piece of work is woken by it, with nobody looking.
TEST(StopRequestsTest, ASigtermBecomesARequestInsteadOfEndingTheProcessAndWakesTheLoop) {
    wl::platform::stop_request_service& stops = wl::platform::current_stop_requests();
    stops.listen();
    EXPECT_FALSE(stops.requested());
    EXPECT_EQ(stops.reason(), "");
    ASSERT_EQ(raise(SIGTERM), 0);
    EXPECT_TRUE(stops.requested());
    EXPECT_EQ(stops.reason(), "SIGTERM");
    EXPECT_TRUE(stops.requested());

    std::mutex mutex;
    std::condition_variable called;
    int wakes = 0;
    stops.wake_on_request([&] {
        std::lock_guard<std::mutex> guard(mutex);
        ++wakes;
        called.notify_all();
    });
    std::unique_lock<std::mutex> guard(mutex);
    EXPECT_EQ(wakes, 1);  // the request came before: at once
    guard.unlock();

    // To the process, so the service's own thread takes it.
    ASSERT_EQ(kill(getpid(), SIGTERM), 0);
    guard.lock();
    EXPECT_TRUE(called.wait_for(guard, std::chrono::seconds(20), [&] { return wakes == 2; }));
    guard.unlock();
    stops.wake_on_request(nullptr);
    EXPECT_EQ(stops.reason(), "SIGTERM");
}
#endif

}  // namespace
