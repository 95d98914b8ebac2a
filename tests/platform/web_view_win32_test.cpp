// The WebView2 back end where no runtime is installed (wine has none): the
// runtime reads as missing and an environment fails at once, cleanly.
#ifdef _WIN32

#include <gtest/gtest.h>
#include <windows.h>

#include <memory>

#include "platform/web_view.h"

namespace wl {
namespace platform {
namespace {

TEST(WebViewWin32Test, WithoutTheRuntimeEverythingReportsItMissingAndNothingCompletes) {
    web_view_service& system = current_web_view();
    const web_view_runtime runtime = system.installed_runtime();
    EXPECT_FALSE(runtime.available());
    EXPECT_TRUE(runtime.status.runtime_missing());
    EXPECT_LT(runtime.status.code, 0) << "a failure code for the log";
    EXPECT_TRUE(runtime.version.empty());

    bool completed = false;
    const web_view_status status = system.create_environment(
        "C:/Users/me/AppData/Local/Wendlow",
        [&](web_view_status, std::unique_ptr<web_view_environment>) { completed = true; });
    EXPECT_TRUE(status.runtime_missing());
    EXPECT_EQ(status.code, runtime.status.code);
    EXPECT_EQ(system.dispatch_pending(), 0u);
    MSG message;
    for (int pass = 0; pass < 10 && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE); ++pass) {
        DispatchMessageW(&message);
    }
    EXPECT_FALSE(completed);
}

}  // namespace
}  // namespace platform
}  // namespace wl

#endif
