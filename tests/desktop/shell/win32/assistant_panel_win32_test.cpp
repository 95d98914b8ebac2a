// The Assistant window in real windows under wine, which has no WebView2
// runtime: the start shows the fallback panel (and the client starts all
// the same), its buttons work through real command messages, and an
// installer beside the program that is not signed by Microsoft is never
// run. Screenshots of the panel go to the build folder's artefacts.
//
// One test on purpose: destroying a window takes about two seconds under wine.
#ifdef _WIN32

#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "WLCore/config.h"
#include "desktop/shell/assistant_panel.h"
#include "desktop/shell/webview_runtime_installer.h"
#include "desktop/shell/windows_ui.h"
#include "platform/message_loop.h"
#include "resources/resource_ids.h"
#include "support/config_guard.h"
#include "support/fake_sign_in.h"
#include "support/recording_ui.h"
#include "shell_win32_helpers.h"
#include "support/screenshot_win32.h"
#include "tracking/focus_manager.h"

namespace wl {
namespace tests {
namespace {


bool shown(HWND dialog, int id) { return IsWindowVisible(GetDlgItem(dialog, id)) != FALSE; }

// Takes and dispatches what the window system sends for a while (wine
// paints from the X server in its own time), or until `done` holds.
template <class Condition>
bool pump_until(Condition done, std::chrono::milliseconds limit) {
    platform::message_loop_service& loop = platform::current_message_loop();
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        platform::window_message message;
        while (loop.take_message(message)) loop.translate_and_dispatch(message);
        if (done()) return true;
        Sleep(20);
    }
    return done();
}
void pump_for(std::chrono::milliseconds time) {
    pump_until([] { return false; }, time);
}

void click(HWND dialog, int id) {
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

void picture(HWND window, const char* name) {
    pump_for(std::chrono::milliseconds(700));
    RECT area{};
    GetWindowRect(window, &area);
    screenshot(name, &area);
}

TEST(AssistantPanelWin32Test, WithoutTheRuntimeThePanelShowsAndItsCommandsWork) {
    config_guard guard;
    config& settings = guard.settings();
    settings.set_debug_log_level(0xffff);
    settings.set_check_updates(false);
    settings.set_url("localhost:1");
    settings.set_sign_in_service(std::make_shared<fake_sign_in>());
    settings.set_account_key("account-key-0123456789abcdef");
    settings.set_data_key("data-key-0123456789abcdef");
    FocusManager focus;
    FocusManager::set_test_instance(&focus);
    const auto log_has = [&guard](const std::string& part) { return guard.log_text().find(part) != std::string::npos; };
    const std::string installer = webview_runtime_installer::path();
    std::remove(installer.c_str());

    installed_ui<windows_ui> shell;
    shell.InitInstance();
    ASSERT_TRUE(shell.running());
    HWND window = handle(shell.assistant().window());
    ASSERT_NE(window, nullptr);
    pump_for(std::chrono::milliseconds(200));

    // The runtime-missing path completes: the panel is up, the UI is ready.
    EXPECT_TRUE(log_has("[windows_ui]WEBVIEW2: runtime not available (hr "));
    EXPECT_TRUE(shell.is_initialized());
    EXPECT_TRUE(log_has("marking the UI initialized without the page (WebView2 runtime unavailable)"));
    EXPECT_EQ(shell.assistant().panel_state(), PANEL_RUNTIME_MISSING_NO_INSTALLER);
    EXPECT_TRUE(IsWindowVisible(window));
    EXPECT_EQ(text_of(window, IDC_PANEL_TITLE), L"Finish setting up the Wendlow Assistant");
    EXPECT_EQ(text_of(window, IDC_PANEL_DOWNLOAD_LINK), L"Download and install it manually");
    EXPECT_TRUE(shown(window, IDC_PANEL_ICON));
    EXPECT_TRUE(shown(window, IDC_PANEL_DETAIL));
    EXPECT_FALSE(shown(window, IDC_PANEL_PRIMARY));
    EXPECT_TRUE(shown(window, IDC_PANEL_SECONDARY));
    EXPECT_FALSE(shown(window, IDC_PANEL_SIGN_IN_LINK)) << "signed in";
    RECT client{};
    GetClientRect(window, &client);
    const UINT dpi = GetDpiForWindow(window);
    EXPECT_EQ(client.right, MulDiv(460, static_cast<int>(dpi), 96));
    EXPECT_EQ(client.bottom, MulDiv(300, static_cast<int>(dpi), 96));
    RECT button{};
    GetWindowRect(GetDlgItem(window, IDC_PANEL_SECONDARY), &button);
    EXPECT_EQ(button.right - button.left, MulDiv(120, static_cast<int>(dpi), 96));
    picture(window, "assistant_panel_runtime_missing");

    // "Not now" hides the window; asked for again, the panel comes back.
    click(window, IDC_PANEL_SECONDARY);
    EXPECT_FALSE(IsWindowVisible(window));
    {
        FILE* file = std::fopen(installer.c_str(), "wb");
        ASSERT_NE(file, nullptr) << installer;
        std::fputs("MZ not a signed installer", file);
        std::fclose(file);
    }
    shell.show_assistant_window();
    EXPECT_TRUE(IsWindowVisible(window));
    EXPECT_EQ(shell.assistant().panel_state(), PANEL_RUNTIME_MISSING);
    EXPECT_EQ(text_of(window, IDC_PANEL_PRIMARY), L"Install now");
    EXPECT_TRUE(shown(window, IDC_PANEL_PRIMARY));
    EXPECT_EQ(SendMessageW(window, DM_GETDEFID, 0, 0), MAKELRESULT(IDC_PANEL_PRIMARY, DC_HASDEFID));

    // "Install now": an installer Microsoft did not sign is never run.
    click(window, IDC_PANEL_PRIMARY);
    EXPECT_EQ(shell.assistant().panel_state(), PANEL_INSTALLING);
    EXPECT_TRUE(shown(window, IDC_PANEL_PROGRESS));
    EXPECT_TRUE(pump_until([&] { return !shell.assistant().bootstrapper_running(); }, std::chrono::seconds(30)));
    EXPECT_EQ(shell.assistant().panel_state(), PANEL_INSTALL_FAILED);
    EXPECT_EQ(text_of(window, IDC_PANEL_TITLE), L"The WebView2 download didn't finish");
    EXPECT_EQ(text_of(window, IDC_PANEL_DETAIL).rfind(L"The installer beside Wendlow isn't signed by Microsoft", 0), 0u);
    EXPECT_TRUE(log_has("[windows_ui]WEBVIEW2: bootstrapper refused: "));
    EXPECT_FALSE(log_has("bootstrapper exit code"));
    std::remove(installer.c_str());

    shell.set_assistant_dark_mode(true);
    picture(window, "assistant_panel_install_failed_dark");
    shell.set_assistant_dark_mode(false);

    shell.quit();
    EXPECT_FALSE(IsWindow(window));
    EXPECT_FALSE(log_has("Caught exception"));
    shell.finish_background_work(std::chrono::seconds(30));
    FocusManager::set_test_instance(nullptr);
}

}  // namespace
}  // namespace tests
}  // namespace wl

#endif  // _WIN32
