// The Windows shell's back ends in real windows, under wine and the test
// run's X server: the two dialogs made from the program's own resources,
// messages and timers through the message loop, the session-end messages,
// the notification-area icon with a tip and a balloon, a popup menu, the
// message box and the clipboard. Screenshots of the troubleshooting dialog
// and of the menu go to the build folder's artefacts.
//
// Few tests on purpose: destroying a window and deleting an icon take about
// two seconds each under wine.
#ifdef _WIN32

#include <gtest/gtest.h>
#include <windows.h>
#include <objbase.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/dialogs.h"
#include "platform/message_loop.h"
#include "platform/notification_area.h"
#include "platform/shell.h"
#include "platform/version.h"
#include "resources/resource_ids.h"
#include "support/screenshot_win32.h"

namespace wl {
namespace platform {
namespace {

using std::chrono::milliseconds;

HWND handle(native_window window) { return reinterpret_cast<HWND>(window.value); }

class recording_handler : public window_handler {
public:
    void on_init(native_window self) override {
        window = self;
        add("init");
    }
    void on_command(native_window, const command_event& command) override {
        add("command " + std::to_string(command.id) + " code " + std::to_string(command.code));
    }
    void on_timer(native_window self, std::uintptr_t id) override {
        add("timer " + std::to_string(id));
        if (timer_action) timer_action(self, id);
    }
    void on_close(native_window) override { add("close"); }
    void on_destroy(native_window) override { add("destroy"); }
    void on_taskbar_created(native_window) override { add("taskbar created"); }
    void on_taskbar_button_created(native_window) override { add("taskbar button created"); }
    void on_app_message(native_window, std::uint32_t number, std::uintptr_t wparam, std::intptr_t lparam) override {
        add("app " + std::to_string(number) + " " + std::to_string(wparam) + " " + std::to_string(lparam));
    }
    void on_tray_callback(native_window, const tray_event& event) override {
        add("tray " + std::to_string(static_cast<int>(event.what)) + " code " + std::to_string(event.code));
    }
    bool on_query_end_session(native_window) override {
        add("query end session");
        return agree_to_end;
    }
    void on_end_session(native_window, bool ending) override { add(ending ? "end session" : "end session called off"); }
    bool on_erase_background(native_window, painter& paint) override {
        if (!background) return false;
        add("erase background");
        paint.fill(rect{0, 0, 10, 10}, background);
        return true;
    }
    void on_uncaught(native_window, const std::string& what) noexcept override { add("uncaught " + what); }

    bool saw(const std::string& event) const {
        for (const auto& each : events)
            if (each == event) return true;
        return false;
    }

    native_window window;
    std::vector<std::string> events;
    bool agree_to_end = true;
    brush_handle background;
    std::function<void(native_window, std::uintptr_t)> timer_action;

private:
    void add(const std::string& event) { events.push_back(event); }
};

// The message loop as the shell runs it, until `done` holds or about ten
// seconds of real time passed (wine is slow, but never that slow).
bool pump_until(native_window dialog, const std::function<bool()>& done) {
    message_loop_service& loop = current_message_loop();
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > give_up) return false;
        window_message message;
        while (loop.take_message(message)) {
            if (message.is_quit()) {
                loop.post_quit(message.quit_code());
                return done();
            }
            if (dialog && loop.is_dialog_message(dialog, message)) continue;
            loop.translate_and_dispatch(message);
        }
        loop.wait_for_input(milliseconds(25), current_clock().steady_now() + milliseconds(25));
    }
    return true;
}

// Lets the window system catch up: messages until none came for 300 ms
// (painting under wine comes from the X server in its own time), at most 5 s.
void settle() {
    message_loop_service& loop = current_message_loop();
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    auto quiet_since = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() < give_up &&
           std::chrono::steady_clock::now() - quiet_since < milliseconds(300)) {
        window_message message;
        while (loop.take_message(message)) {
            if (message.is_quit()) {
                loop.post_quit(message.quit_code());
                return;
            }
            loop.translate_and_dispatch(message);
            quiet_since = std::chrono::steady_clock::now();
        }
        loop.wait_for_input(milliseconds(25), current_clock().steady_now() + milliseconds(25));
    }
}

void screenshot(const std::string& name, const rect* part) {
    if (!part) return tests::screenshot(name, nullptr);
    const RECT area{part->left, part->top, part->right, part->bottom};
    tests::screenshot(name, &area);
}

std::wstring window_text(HWND window) {
    wchar_t text[256] = {};
    GetWindowTextW(window, text, 256);
    return text;
}

TEST(Win32ShellTest, TroubleshootingDialogFromTheResourcesTakesTextsChecksCommandsTimersAndKeys) {
    dialog_service& dialogs = current_dialogs();
    message_loop_service& loop = current_message_loop();
    recording_handler handler;
    const created_window made = dialogs.create_dialog(IDD_TROUBLESHOOTING, handler);
    ASSERT_TRUE(made.window) << made.error << " " << made.error_text;
    const native_window window = made.window;
    EXPECT_EQ(handler.window, window) << "the init event came before create_dialog returned";
    EXPECT_EQ(dialogs.handler_of(window), &handler);
    EXPECT_EQ(window_text(handle(window)), L"Wendlow Troubleshooting");
    EXPECT_FALSE(dialogs.is_visible(window));
    EXPECT_EQ(dialogs.control_text(window, IDC_CONTACT_SUPPORT), "Contact Support");
    EXPECT_EQ(dialogs.control_text(window, IDC_LOG_CTOR_DTOR), "C/DTOR");

    const std::string support = "Wendlow v3.4.4.1\r\nUser: Zo\xC3\xAB (zoe@example.com)\r\nComputer: DESK-1";
    EXPECT_TRUE(dialogs.set_control_text(window, IDC_SUPPORT_INFO, support));
    EXPECT_EQ(dialogs.control_text(window, IDC_SUPPORT_INFO), support);
    EXPECT_FALSE(dialogs.set_control_text(window, 4242, "no such control"));
    dialogs.set_control_text(window, IDC_DEBUG_LOG_LOCATION, "C:/Users/Zo\xC3\xAB/AppData/Local/Wendlow/log/debug_log.txt");
    const std::vector<std::pair<int, std::string>> fields = {
        {IDC_IDLE_TIME, "12"},           {IDC_OS_USER, "zoe"},
        {IDC_MACHINE_NAME, "DESK-1"},    {IDC_APP_NAME, "Firefox"},
        {IDC_APP_VERSION, "128.0.2"},    {IDC_WINDOW_TITLE, "Wendlow \xE2\x80\x94 Mozilla Firefox"},
        {IDC_EXTENDED_INFO, "https://app.wendlow.example/"},
        {IDC_URL_SOURCE, "websocket"},   {IDC_SSL_STATUS, "OK"},
    };
    for (const auto& field : fields) EXPECT_TRUE(dialogs.set_control_text(window, field.first, field.second));
    for (const int id : {IDC_LOG_ERRORS, IDC_LOG_WARNINGS, IDC_LOG_USER_INTERFACE})
        EXPECT_TRUE(dialogs.check_button(window, id, true));
    EXPECT_TRUE(dialogs.is_button_checked(window, IDC_LOG_WARNINGS));
    EXPECT_FALSE(dialogs.is_button_checked(window, IDC_LOG_NETWORK));
    EXPECT_TRUE(dialogs.check_radio_button(window, IDC_CLICK_OPENS_ASSISTANT, IDC_CLICK_OPENS_MENU,
                                           IDC_CLICK_OPENS_ASSISTANT));
    EXPECT_TRUE(dialogs.is_button_checked(window, IDC_CLICK_OPENS_ASSISTANT));
    EXPECT_TRUE(dialogs.enable_control(window, IDC_SEND_DEBUG_LOG, false));
    EXPECT_FALSE(dialogs.is_control_enabled(window, IDC_SEND_DEBUG_LOG));
    EXPECT_TRUE(dialogs.set_window_icons(window, IDI_WENDLOW));

    EXPECT_TRUE(dialogs.show_window(window, show_command::show));
    window_position top_most;
    top_most.order = z_order::top_most;
    top_most.show = true;
    EXPECT_TRUE(dialogs.set_window_position(window, top_most));
    EXPECT_TRUE(GetWindowLongW(handle(window), GWL_EXSTYLE) & WS_EX_TOPMOST);
    EXPECT_TRUE(dialogs.is_visible(window));
    settle();
    const rect shown = dialogs.window_rect(window);
    screenshot("troubleshooting_dialog", &shown);

    // A command posted from elsewhere, and a timer, through the loop.
    ASSERT_TRUE(loop.post_message(window, message_number::command, make_word_pair(IDC_COPY_TO_CLIPBOARD, 0), 0));
    EXPECT_TRUE(pump_until(window, [&] { return handler.saw("command 1039 code 0"); }));
    ASSERT_TRUE(loop.set_timer(window, 7, milliseconds(30)));
    EXPECT_TRUE(pump_until(window, [&] { return handler.saw("timer 7"); }));
    EXPECT_TRUE(loop.kill_timer(window, 7));

    // Tab moves between the dialog's controls through the loop's dialog step.
    ASSERT_TRUE(dialogs.focus_control(window, IDC_COPY_TO_CLIPBOARD));
    settle();
    ASSERT_EQ(dialogs.focused_control(window), IDC_COPY_TO_CLIPBOARD);
    PostMessageW(GetFocus(), WM_KEYDOWN, VK_TAB, 0);
    EXPECT_TRUE(pump_until(window, [&] { return dialogs.focused_control(window) != IDC_COPY_TO_CLIPBOARD; }));

    // Close reaches the handler; ending the dialog only hides it.
    EXPECT_TRUE(dialogs.send_close(window));
    EXPECT_TRUE(handler.saw("close"));
    EXPECT_TRUE(dialogs.end_dialog(window, 0));
    EXPECT_FALSE(dialogs.is_visible(window));
    EXPECT_TRUE(dialogs.is_window(window));

    loop.post_quit(7);
    window_message message;
    bool quit = false;
    for (int taken = 0; taken < 1000 && !quit && loop.take_message(message); ++taken) {
        if (message.is_quit()) {
            quit = true;
            EXPECT_EQ(message.quit_code(), 7);
        } else {
            loop.translate_and_dispatch(message);
        }
    }
    EXPECT_TRUE(quit);

    EXPECT_TRUE(dialogs.destroy_window(window));
    EXPECT_TRUE(handler.saw("destroy"));
    EXPECT_FALSE(dialogs.is_window(window));
    EXPECT_EQ(dialogs.handler_of(window), nullptr);
    for (const auto& each : handler.events) EXPECT_EQ(each.rfind("uncaught", 0), std::string::npos) << each;
}

TEST(Win32ShellTest, AssistantWindowHearsSessionEndTaskbarAndTrayAndShowsAMenu) {
    dialog_service& dialogs = current_dialogs();
    message_loop_service& loop = current_message_loop();
    notification_area_service& area = current_notification_area();
    EXPECT_TRUE(dialogs.register_progress_bar_class());
    recording_handler handler;
    const created_window made = dialogs.create_dialog(IDD_ASSISTANT, handler);
    ASSERT_TRUE(made.window) << made.error << " " << made.error_text;
    const native_window window = made.window;
    HWND system = handle(window);
    EXPECT_FALSE(dialogs.is_visible(window)) << "made hidden";
    EXPECT_EQ(GetParent(system), nullptr) << "a top-level window";
    EXPECT_EQ(GetWindow(system, GW_OWNER), nullptr);
    EXPECT_EQ(window_text(system), L"Wendlow Assistant");
    for (int id = IDC_PANEL_ICON; id <= IDC_PANEL_SECONDARY; ++id) {
        EXPECT_NE(GetDlgItem(system, id), nullptr) << id;
        EXPECT_FALSE(GetWindowLongW(GetDlgItem(system, id), GWL_STYLE) & WS_VISIBLE) << id << " starts hidden";
    }
    EXPECT_TRUE(dialogs.add_clip_children_style(window));
    EXPECT_TRUE(GetWindowLongW(system, GWL_STYLE) & WS_CLIPCHILDREN);
    dialogs.allow_taskbar_messages(window);
    EXPECT_TRUE(dialogs.set_window_icons(window, IDI_WENDLOW));

    // Sign-out and shut-down reach this hidden top-level window.
    EXPECT_EQ(SendMessageW(system, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF), TRUE);
    handler.agree_to_end = false;
    EXPECT_EQ(SendMessageW(system, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF), FALSE);
    SendMessageW(system, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
    EXPECT_TRUE(handler.saw("end session"));

    // The registered taskbar messages and a private one.
    ASSERT_TRUE(loop.post_message(window, loop.register_message("TaskbarCreated"), 0, 0));
    ASSERT_TRUE(loop.post_message(window, loop.register_message("TaskbarButtonCreated"), 0, 0));
    ASSERT_TRUE(loop.post_message(window, message_number::app + 100, 0, 0));
    EXPECT_TRUE(pump_until(window, [&] {
        return handler.saw("taskbar created") && handler.saw("taskbar button created") && handler.saw("app 32868 0 0");
    }));

    // The notification-area icon: added once, with its picture and tip, a
    // balloon, and its pointer messages.
    const notification_icon icon{window, 102};
    icon_change add;
    add.callback_message = 0xA44C;
    ASSERT_TRUE(area.add_icon(icon, add));
    EXPECT_FALSE(area.add_icon(icon, add)) << "while the icon exists an add is refused";
    icon_change look;
    look.picture = icon_picture::from_resource(IDI_WENDLOW_ATTENTION);
    look.tip = "Wendlow";
    EXPECT_TRUE(area.modify_icon(icon, look));
    icon_change shown;
    shown.hidden = false;
    EXPECT_TRUE(area.modify_icon(icon, shown));
    icon_change notice;
    notice.callback_message = 0xA44C;
    notice.picture = icon_picture::from_resource(IDI_WENDLOW);
    notice.notice = balloon{"Wendlow Alert", "Your Focus Session has started.", balloon_icon::user, true};
    EXPECT_TRUE(area.modify_icon(icon, notice));
    ASSERT_TRUE(loop.post_message(window, 0xA44C, icon.id, WM_LBUTTONUP));
    EXPECT_TRUE(pump_until(window, [&] { return handler.saw("tray 2 code 514"); }));

    // A popup menu at the pointer; a timer of its owner takes the picture and
    // closes it (the menu runs its own loop until then).
    bool menu_pictured = false;
    handler.timer_action = [&](native_window self, std::uintptr_t id) {
        if (id != 11) return;
        loop.kill_timer(self, 11);
        screenshot("tray_menu", nullptr);
        menu_pictured = true;
        EndMenu();
    };
    const menu items = {
        menu_item::command("Focus Session: 25 min left", 0, true),
        menu_item::separator(),
        menu_item::command("Go to Dashboard", IDM_GO_TO_DASHBOARD),
        menu_item::command("Open Assistant", IDM_OPEN_ASSISTANT),
        menu_item::separator(),
        menu_item::command("Stop Focus Session", IDM_STOP_FOCUS_SESSION, true),
        menu_item::submenu("Help", {menu_item::command("Help Center", IDM_HELP_CENTER),
                                    menu_item::command("Open Troubleshooting", IDM_OPEN_TROUBLESHOOTING),
                                    menu_item::command("Refresh Assistant", IDM_REFRESH_ASSISTANT),
                                    menu_item::separator(),
                                    menu_item::command("Check for Updates...", IDM_CHECK_FOR_UPDATES)}),
        menu_item::command("Log Out", IDM_LOG_OUT, true),
        menu_item::command("Quit", IDM_QUIT, true),
    };
    dialogs.set_foreground(window);
    ASSERT_TRUE(loop.set_timer(window, 11, milliseconds(600)));
    EXPECT_TRUE(area.show_popup_menu(window, items, point{420, 360}));
    EXPECT_TRUE(menu_pictured) << "the menu closed before its picture";
    handler.timer_action = nullptr;

    // Geometry and drawing objects of the window.
    EXPECT_EQ(dialogs.dpi_of(window), 96u);
    const rect frame = dialogs.window_rect_for_client(window, 300, 200, 96);
    EXPECT_GT(frame.width(), 300);
    EXPECT_GT(frame.height(), 200);
    EXPECT_TRUE(dialogs.monitor_work_area(window));
    EXPECT_GT(dialogs.primary_work_area().width(), 0);
    const font_handle title = dialogs.create_font("Segoe UI", 12, 96, false);
    const icon_handle picture = dialogs.load_icon(IDI_WENDLOW, 32);
    const icon_handle error = dialogs.load_error_icon(32);
    EXPECT_TRUE(title);
    EXPECT_TRUE(picture);
    EXPECT_TRUE(error);
    EXPECT_TRUE(dialogs.set_control_font(window, IDC_PANEL_TITLE, title));
    EXPECT_TRUE(dialogs.set_control_icon(window, IDC_PANEL_ICON, picture));
    EXPECT_TRUE(dialogs.set_marquee(window, IDC_PANEL_PROGRESS, true));
    handler.background = dialogs.create_solid_brush(colour{253, 253, 253});
    EXPECT_TRUE(handler.background);
    window_position place;
    place.bounds = rect{600, 20, 600 + frame.width(), 20 + frame.height()};
    place.show = true;
    EXPECT_TRUE(dialogs.set_window_position(window, place));
    EXPECT_EQ(dialogs.client_rect(window).width(), 300);
    EXPECT_EQ(dialogs.client_rect(window).height(), 200);
    EXPECT_TRUE(dialogs.redraw(window));
    EXPECT_TRUE(pump_until(window, [&] { return handler.saw("erase background"); }));
    dialogs.show_window(window, show_command::hide);

    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    if (auto progress = area.create_taskbar_progress()) {
        progress->set_state(window, progress_state::normal);
        progress->set_value(window, 30, 1500);
        progress->set_state(window, progress_state::none);
    }
    CoUninitialize();

    EXPECT_TRUE(area.delete_icon(icon));
    EXPECT_TRUE(dialogs.destroy_window(window));
    EXPECT_TRUE(handler.saw("destroy"));
    dialogs.delete_font(title);
    dialogs.destroy_icon(picture);
    dialogs.destroy_icon(error);
    dialogs.delete_brush(handler.background);
    for (const auto& each : handler.events) EXPECT_EQ(each.rfind("uncaught", 0), std::string::npos) << each;
}

TEST(Win32ShellTest, ConfirmBoxAnsweredWithCancelIsFalse) {
    std::thread answer([] {
        for (int tries = 0; tries < 400; ++tries) {
            HWND box = FindWindowW(L"#32770", L"Wendlow Update Check");
            // Shown once its set-up (the top-most band included) is done.
            // (wine 8 keeps a box out of the top-most band whatever it is
            // asked; that part needs a real Windows.)
            if (box && IsWindowVisible(box)) {
                PostMessageW(box, WM_COMMAND, IDCANCEL, 0);
                return;
            }
            Sleep(25);
        }
        ADD_FAILURE() << "the box never showed";
    });
    EXPECT_FALSE(current_shell().show_confirm_box("There is an update of Wendlow available.", "Wendlow Update Check"));
    answer.join();
}

TEST(Win32ShellTest, ClipboardHoldsUnicodeTextAndOnlyWebAddressesReachTheShell) {
    shell_service& shell = current_shell();
    const std::string text = "Zo\xC3\xAB \xE2\x80\x94 support \xE2\x9C\x93";
    ASSERT_TRUE(shell.set_clipboard_text(text));
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_UNICODETEXT));
    EXPECT_EQ(shell.clipboard_text(), std::optional<std::string>(text));
    ASSERT_TRUE(shell.set_clipboard_text(""));
    EXPECT_EQ(shell.clipboard_text(), std::optional<std::string>(""));

    const open_report refused = shell.open_address("C:\\Windows\\System32\\calc.exe");
    EXPECT_TRUE(refused.refused);
    EXPECT_TRUE(refused.attempts.empty());
}

TEST(Win32ShellTest, ProgramCarriesItsVersionManifestAndEveryTrayPicture) {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(path, &ignored);
    ASSERT_GT(size, 0u);
    std::vector<unsigned char> block(size);
    ASSERT_TRUE(GetFileVersionInfoW(path, 0, size, block.data()));
    wchar_t* text = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(block.data(), L"\\StringFileInfo\\040904b0\\ProductVersion",
                               reinterpret_cast<void**>(&text), &length));
    EXPECT_EQ(std::wstring(text), std::wstring(client_version, client_version + std::string(client_version).size()));
    VS_FIXEDFILEINFO* fixed = nullptr;
    ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    const std::string numbers = std::to_string(HIWORD(fixed->dwFileVersionMS)) + "." +
                                std::to_string(LOWORD(fixed->dwFileVersionMS)) + "." +
                                std::to_string(HIWORD(fixed->dwFileVersionLS)) + "." +
                                std::to_string(LOWORD(fixed->dwFileVersionLS));
    EXPECT_EQ(numbers, client_version);

    HRSRC manifest = FindResourceW(nullptr, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));  // RT_MANIFEST
    ASSERT_NE(manifest, nullptr);
    const char* bytes = static_cast<const char*>(LockResource(LoadResource(nullptr, manifest)));
    const std::string manifest_text(bytes, SizeofResource(nullptr, manifest));
    for (const char* wanted : {"PerMonitorV2", "Microsoft.Windows.Common-Controls", "asInvoker", "longPathAware",
                               "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"})
        EXPECT_NE(manifest_text.find(wanted), std::string::npos) << wanted;

    dialog_service& dialogs = current_dialogs();
    for (const std::uint32_t resource : {IDI_WENDLOW, IDI_WENDLOW_NOT_LOGGING, IDI_WENDLOW_ATTENTION, IDI_WENDLOW_FOCUS}) {
        for (const int size : {16, 32, 48, 256}) {
            const icon_handle icon = dialogs.load_icon(resource, size);
            EXPECT_TRUE(icon) << resource << " at " << size;
            dialogs.destroy_icon(icon);
        }
    }
}

}  // namespace
}  // namespace platform
}  // namespace wl

#endif  // _WIN32
