// On Linux the accessibility, window-tree and DDE services have nothing to
// ask: every answer is empty, so browser addresses come from the extension
// server alone.
#ifndef _WIN32

#include <gtest/gtest.h>

#include "platform/accessibility.h"
#include "platform/dde.h"
#include "platform/window_tree.h"

namespace wl {
namespace platform {
namespace {

TEST(AddressServicesLinuxTest, EveryAnswerIsEmpty) {
    accessibility_service& accessibility = current_accessibility();
    EXPECT_EQ(accessibility.thread_started(), result_ok);
    const accessible_window window = accessibility.foreground_object();
    EXPECT_EQ(window.result, result_not_implemented);
    EXPECT_EQ(window.root, nullptr);
    accessibility.thread_ended();

    window_tree_service& windows = current_window_tree();
    EXPECT_EQ(windows.foreground_window(), 0u);
    EXPECT_EQ(windows.first_child(0), 0u);

    std::uint32_t error = 1;
    auto client = current_dde().start_client(error);
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(error, 0u);
    EXPECT_EQ(client->connect("opera", "WWW_GetWindowInfo"), nullptr);
}

}  // namespace
}  // namespace platform
}  // namespace wl

#endif  // _WIN32
