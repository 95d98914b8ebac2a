// The Win32 back end of the foreground-window service against windows the
// test creates (under wine in the cross-build's test run).
#ifdef _WIN32

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/foreground_window.h"
#include "platform/unicode.h"
#include "support/test_windows_win32.h"

namespace {

using namespace wl::platform;

std::string own_executable_path() {
    wchar_t buffer[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameW(nullptr, buffer, MAX_PATH);
    return unicode::utf8_from_utf16(wl::wide_string(reinterpret_cast<const char16_t*>(buffer), length));
}

class ForegroundWindowWin32Test : public ::testing::Test {
protected:
    foreground_window_service& service() { return service_slot<foreground_window_service>::system(); }
    static bool bring_to_front(HWND window) { return wl::tests::test_windows::bring_to_front(window); }
    HWND create(const wchar_t* title, HWND owner = nullptr) { return windows_.create(title, owner); }

    wl::tests::test_windows windows_;
};

TEST_F(ForegroundWindowWin32Test, ReadsTheWindowInFrontAndItsProcess) {
    HWND window = create(L"Wendlow test = \x00e9t\x00e9");
    ASSERT_NE(window, nullptr);
    if (!bring_to_front(window)) GTEST_SKIP() << "the window did not come to the front";

    const foreground_sample sample = service().sample();
    EXPECT_EQ(sample.process_id, GetCurrentProcessId());
    EXPECT_EQ(sample.window_title, "Wendlow test = \xC3\xA9t\xC3\xA9");
    EXPECT_EQ(sample.process_path, own_executable_path());
    EXPECT_EQ(sample.process_name, "platform_tests.exe");
}

TEST_F(ForegroundWindowWin32Test, AModalDialogShowsItsDisabledOwnersTitle) {
    HWND owner = create(L"Report");
    HWND dialog = create(L"Save as", owner);
    ASSERT_NE(dialog, nullptr);
    EnableWindow(owner, FALSE);
    if (!bring_to_front(dialog)) GTEST_SKIP() << "the dialog did not come to the front";
    EXPECT_EQ(service().sample().window_title, "Report");

    // An owner without a title: the dialog's own.
    SetWindowTextW(owner, L"");
    EXPECT_EQ(service().sample().window_title, "Save as");

    // An enabled owner: the dialog is not modal, its own title.
    SetWindowTextW(owner, L"Report");
    EnableWindow(owner, TRUE);
    bring_to_front(dialog);
    EXPECT_EQ(service().sample().window_title, "Save as");
}

TEST_F(ForegroundWindowWin32Test, VersionIdentityAndProcessQuery) {
    // The test program carries no version resource.
    EXPECT_EQ(service().product_version(own_executable_path()), "");
    EXPECT_EQ(service().product_version("C:\\no such folder\\none.exe"), "");
    const std::string kernel = service().product_version("C:\\windows\\system32\\kernel32.dll");
    EXPECT_NE(kernel, "");
    EXPECT_EQ(std::count(kernel.begin(), kernel.end(), '.'), 3);

    EXPECT_FALSE(service().user_name().text.empty());
    const std::string computer = service().computer_name();
    EXPECT_FALSE(computer.empty());
    EXPECT_LE(computer.size(), 15u);

    const noted_text name = service().process_by_query(GetCurrentProcessId(), false);
    EXPECT_EQ(name.text, "platform_tests.exe");
}

}  // namespace

#endif  // _WIN32
