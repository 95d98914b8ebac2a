// The windowed shell in real windows, under wine and the test run's X
// server: InitInstance makes the hidden top-level Assistant window with the
// tray icon; each tray state's picture, a balloon, the pointer and the
// menu's commands go through the real message loop (driven by posted
// messages); the troubleshooting dialog's fields fill; the session's end
// saves the waiting rows before the window answers. Screenshots of the
// dialog and of the tray menu go to the build folder's artefacts.
//
// One test on purpose: destroying a window and deleting an icon take about
// two seconds each under wine.
#ifdef _WIN32

#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "WLCore/config.h"
#include "WLCore/filesystem.h"
#include "WLCore/folders.h"
#include "desktop/shell/windows_ui.h"
#include "platform/message_loop.h"
#include "resources/resource_ids.h"
#include "support/config_guard.h"
#include "support/fake_sign_in.h"
#include "support/recording_ui.h"
#include "shell_win32_helpers.h"
#include "support/screenshot_win32.h"
#include "tracking/activities_manager.h"
#include "tracking/daemon.h"
#include "tracking/focus_manager.h"
#include "tracking/logger.h"

namespace wl {
namespace tests {
namespace {


// The menu is modal: a timer of the thread (its loop dispatches them too)
// takes the picture and closes it.
bool menu_pictured = false;
void CALLBACK picture_menu(HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(nullptr, id);
    screenshot("shell_tray_menu", nullptr);
    menu_pictured = true;
    EndMenu();
}

TEST(WindowsUiWin32Test, WindowsTrayMenuDialogAndSessionEndUnderWine) {
    config_guard guard;
    config& settings = guard.settings();
    settings.set_debug_log_level(0xffff);
    settings.set_check_updates(false);
    settings.set_url("localhost:1");
    settings.set_sign_in_service(std::make_shared<fake_sign_in>());
    settings.set_account_key("account-key-0123456789abcdef");
    settings.set_data_key("data-key-0123456789abcdef");
    ASSERT_TRUE(settings.is_activated());
    FocusManager focus;
    FocusManager::set_test_instance(&focus);
    const auto log_has = [&guard](const std::string& part) { return guard.log_text().find(part) != std::string::npos; };

    installed_ui<windows_ui> shell;
    shell.InitInstance();
    ASSERT_TRUE(shell.running());
    HWND assistant = FindWindowW(L"#32770", L"Wendlow Assistant");
    ASSERT_NE(assistant, nullptr);
    EXPECT_EQ(assistant, handle(shell.assistant().window()));
    // Wine has no WebView2 runtime: the fallback panel is brought forward
    // (assistant_panel_win32_test.cpp); the click below shows it again.
    EXPECT_TRUE(IsWindowVisible(assistant)) << "the runtime-missing panel";
    EXPECT_EQ(GetAncestor(assistant, GA_PARENT), GetDesktopWindow()) << "top-level, not message-only";
    EXPECT_EQ(GetWindow(assistant, GW_OWNER), nullptr);
    EXPECT_TRUE(GetWindowLongW(assistant, GWL_STYLE) & WS_CLIPCHILDREN);
    EXPECT_TRUE(shell.is_initialized());
    shell.hide_assistant_window();

    // The icon, the picture of each state and a balloon.
    EXPECT_TRUE(shell.tray().installed());
    EXPECT_EQ(shell.tray().icon_id(), static_cast<std::uint32_t>(IDI_WENDLOW));
    const std::vector<std::pair<std::int32_t, std::uint32_t>> pictures = {
        {TRAY_STATE_NOT_LOGGING, IDI_WENDLOW_NOT_LOGGING}, {TRAY_STATE_ERROR, IDI_WENDLOW_ATTENTION},
        {TRAY_STATE_FOCUS_PROGRESS, IDI_WENDLOW_FOCUS}, {TRAY_STATE_NORMAL, IDI_WENDLOW}};
    for (const auto& each : pictures) {
        shell.set_tray_state(each.first);
        EXPECT_EQ(shell.tray().icon_id(), each.second) << each.first;
    }
    shell.ux_display_alert_message("Your Focus Session has started.");
    EXPECT_FALSE(log_has("failed to set icon"));
    EXPECT_FALSE(log_has("failed to set tooltip"));
    EXPECT_FALSE(log_has("failed to show balloon"));

    // A click on the icon and the menu's commands, posted and taken by the
    // real loop, which ends with the quit posted after them.
    platform::message_loop_service& loop = platform::current_message_loop();
    ASSERT_TRUE(PostMessageW(assistant, WM_TRAY_CALLBACK, 102, WM_LBUTTONUP));
    for (const std::uint16_t id : {IDM_PAUSE_15_MINUTES, IDM_STRICT_FOCUS, IDM_OPEN_TROUBLESHOOTING}) {
        ASSERT_TRUE(PostMessageW(assistant, WM_COMMAND, MAKEWPARAM(id, 0), 0));
    }
    loop.post_quit(5);
    EXPECT_EQ(shell.run(), 5);
    EXPECT_TRUE(IsWindowVisible(assistant)) << "the click showed the Assistant";
    EXPECT_GT(settings.get_paused_until(), current_time() + 14 * 60 * ticks_per_second);
    EXPECT_TRUE(settings.get_strict_focus());
    ASSERT_TRUE(shell.is_troubleshooting_window_visible());
    HWND help = handle(shell.troubleshooting().window());
    EXPECT_TRUE(GetWindowLongW(help, GWL_EXSTYLE) & WS_EX_TOPMOST);

    // The dialog's fields, its check boxes and its picture.
    shell.set_support_info("Current Status: Logging\r\nApplication Information: 3.4.4.1\r\nUser: zo\xC3\xAB");
    shell.set_idle_time(12);
    shell.set_os_user("zo\xC3\xAB");
    shell.set_machine_name("DESK-1");
    shell.set_app_name("firefox.exe");
    shell.set_app_version("128.0.2");
    shell.set_window_title("Wendlow \xE2\x80\x94 Mozilla Firefox \xff");
    shell.set_extended_info("https://app.wendlow.example/");
    shell.set_url_source("websocket");
    shell.set_ssl_status("OK");
    EXPECT_EQ(text_of(help, IDC_OS_USER), L"zo\u00eb");
    EXPECT_EQ(text_of(help, IDC_WINDOW_TITLE), L"Wendlow \u2014 Mozilla Firefox \ufffd");
    EXPECT_EQ(text_of(help, IDC_IDLE_TIME), L"12");
    EXPECT_EQ(text_of(help, IDC_SUPPORT_INFO).substr(0, 23), L"Current Status: Logging");
    EXPECT_TRUE(IsDlgButtonChecked(help, IDC_LOG_ERRORS));
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(help, IDC_SEND_DEBUG_LOG)));
    // Let the window system paint it before the picture (painting under
    // wine comes from the X server in its own time).
    const auto painted = std::chrono::steady_clock::now() + std::chrono::milliseconds(600);
    while (std::chrono::steady_clock::now() < painted) {
        platform::window_message message;
        while (loop.take_message(message)) loop.translate_and_dispatch(message);
        Sleep(20);
    }
    RECT shown{};
    GetWindowRect(help, &shown);
    screenshot("shell_troubleshooting_dialog", &shown);

    // The menu of a locked focus session, at the pointer.
    FocusManager::UserGlobalState session;
    session.state_type = 2;
    session.start_time_epoch = whole_seconds(current_time());
    session.expiration = whole_seconds(current_time()) + 1500;
    focus.respondToUGS(session);
    settings.set_paused_until(current_time() - ticks_per_second);
    SetCursorPos(900, 500);
    SetTimer(nullptr, 0, 700, picture_menu);
    shell.show_tray_menu();
    EXPECT_TRUE(menu_pictured) << "the menu closed before its picture";

    // The session ends: the waiting rows are on disk before the window
    // answers, and the loop ends.
    auto engine = std::make_shared<daemon>(settings, daemon::parts());
    shell.attach_daemon(engine);
    engine->start();
    logger::log(engine->activities(), "firefox,128.0.2,,t,,2026-03-02 08:00:00,2026-03-02 08:00:05,,,,,\r\n");
    EXPECT_EQ(SendMessageW(assistant, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF), TRUE);
    SendMessageW(assistant, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
    ASSERT_TRUE(filesystem::file_exists(activities_folder()));
    EXPECT_EQ(filesystem::list_directory(activities_folder()).size(), 1u);
    EXPECT_EQ(engine->activities().pending_rows(), 0u);
    EXPECT_EQ(shell.run(), 0);
    engine->stop();
    shell.attach_daemon(nullptr);

    shell.quit();
    EXPECT_FALSE(IsWindow(assistant));
    EXPECT_FALSE(shell.tray().installed());
    EXPECT_FALSE(log_has("Caught exception"));
    shell.finish_background_work(std::chrono::seconds(30));
    FocusManager::set_test_instance(nullptr);
}

}  // namespace
}  // namespace tests
}  // namespace wl

#endif  // _WIN32
