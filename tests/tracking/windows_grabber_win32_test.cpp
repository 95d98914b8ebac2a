// The Windows grabber over the system's own service, reading a window the
// test shows (under wine in the cross-build's test run).
#ifdef _WIN32

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "WLCore/debug_log.h"
#include "support/config_guard.h"
#include "support/test_windows_win32.h"
#include "tracking/windows_grabber.h"

namespace wl {
namespace tests {
namespace {

TEST(WindowsGrabberWin32Test, ReadsTheWindowInFrontItsProcessAndTheOwnerRule) {
    config_guard guard;
    test_windows windows;
    windows_grabber grabber(guard.settings());
    HWND owner = windows.create(L"Report = Q3");
    ASSERT_NE(owner, nullptr);
    if (!test_windows::bring_to_front(owner)) GTEST_SKIP() << "the window did not come to the front";
    EXPECT_EQ(grabber.active_process_id(), std::to_string(GetCurrentProcessId()));
    EXPECT_EQ(grabber.active_process_name(), "tracking_tests.exe");
    const std::string path = grabber.active_process_path();
    EXPECT_GT(path.size(), std::string("\\tracking_tests.exe").size());
    EXPECT_EQ(path.substr(path.size() - std::string("\\tracking_tests.exe").size()), "\\tracking_tests.exe");
    EXPECT_EQ(grabber.active_window_title(), "Report = Q3");
    EXPECT_EQ(grabber.get_file_version(), "2.0.0.0");

    HWND dialog = windows.create(L"Print", owner);
    EnableWindow(owner, FALSE);
    ASSERT_TRUE(test_windows::bring_to_front(dialog));
    {
        grabber::scan_snapshot scan(grabber);
        EXPECT_EQ(grabber.active_window_title(), "Report = Q3");
        EXPECT_EQ(grabber.active_process_id(), std::to_string(GetCurrentProcessId()));
    }
    EnableWindow(owner, TRUE);
}

TEST(WindowsGrabberWin32Test, IdentityComesFromTheSystemAndWmi) {
    config_guard guard;
    windows_grabber grabber(guard.settings());
    EXPECT_FALSE(grabber.user_name().empty());
    EXPECT_FALSE(grabber.computer_name().empty());
    // WMI answers rather than the defaults.
    EXPECT_NE(grabber.computer_system_type(), "Windows OS");
    EXPECT_NE(grabber.os_version(), "Windows");
    EXPECT_FALSE(grabber.computer_manufacturer().empty());
    EXPECT_FALSE(grabber.computer_model().empty());
}

}  // namespace
}  // namespace tests
}  // namespace wl

#endif  // _WIN32
