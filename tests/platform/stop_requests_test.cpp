#include "platform/stop_requests.h"

#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <signal.h>
#endif

namespace {

#if !defined(_WIN32)
// SIGTERM, once listened for, no longer ends the process: it becomes a
// request that the program's loop sees, and stays seen.
TEST(StopRequestsTest, ASigtermBecomesARequestInsteadOfEndingTheProcess) {
    wl::platform::stop_request_service& stops = wl::platform::current_stop_requests();
    stops.listen();
    EXPECT_FALSE(stops.requested());
    EXPECT_EQ(stops.reason(), "");
    ASSERT_EQ(raise(SIGTERM), 0);
    EXPECT_TRUE(stops.requested());
    EXPECT_EQ(stops.reason(), "SIGTERM");
    EXPECT_TRUE(stops.requested());
}
#endif

}  // namespace
