// The notification-area icon on the fake desktop: added at start with its
// tip and picture (and by the retry timer when the first add fails, and
// again when the taskbar restarts), the picture of each tray state, the
// balloons and their sounds, the pointer's clicks, the taskbar progress of a
// focus session, the menu's items and greying per user state, and every
// command reaching its action.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "WLCore/folders.h"
#include "WLCore/windows_system.h"
#include "desktop/shell/focus_progress.h"
#include "desktop/shell/tray_menu.h"
#include "network/web_addresses.h"
#include "shell_fixture.h"

namespace wl {
namespace tests {
namespace {

using platform::message_number::left_button_double_click;
using platform::message_number::left_button_down;
using platform::message_number::left_button_up;
using platform::message_number::mouse_move;
using platform::message_number::right_button_down;
using platform::message_number::right_button_up;
constexpr std::uint16_t balloon_clicked = platform::message_number::user + 5;

// ---- the icon ----

TEST_F(ShellTest, StartAddsTheIconWithItsTipAndPictureToTheHiddenTopLevelAssistantWindow) {
    sign_in();
    start();
    const auto window = desktop.window(assistant());
    ASSERT_TRUE(window);
    EXPECT_EQ(window->caption, "Wendlow Assistant");
    EXPECT_FALSE(window->visible) << "signed in: made hidden";
    EXPECT_TRUE(window->taskbar_messages_allowed);
    EXPECT_EQ(window->icon_resource, static_cast<std::uint32_t>(IDI_WENDLOW));
    const auto added = tray_icon();
    ASSERT_TRUE(added);
    EXPECT_EQ(added->callback_message, WM_TRAY_CALLBACK);
    EXPECT_EQ(added->picture_resource, static_cast<std::uint32_t>(IDI_WENDLOW));
    EXPECT_EQ(added->tip, "Wendlow");
    EXPECT_FALSE(added->hidden);
    EXPECT_TRUE(shell.is_initialized()) << "the UI is ready once the page loaded";
    for (const char* line : {"[windows_system_tray::create] create", "[windows_system_tray::add_icon] add_icon",
                             "[windows_ui::InitInstance] created.  _hwnd_assistant = 0x", "[common_ui]init",
                             "[windows_ui]ASSISTANT: NavigationCompleted"}) {
        EXPECT_TRUE(logged(line)) << line;
    }
}

TEST_F(ShellTest, SignedOutTheAssistantShowsAtStartInTheTopRightCorner) {
    desktop.set_work_areas({platform::rect{0, 0, 1280, 1000}});
    start();
    const auto window = desktop.window(assistant());
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->visible);
    EXPECT_EQ(window->bounds.right, 1280 - 20);
    EXPECT_EQ(window->bounds.top, 20);
    EXPECT_TRUE(shell.is_assistant_visible());
}

TEST_F(ShellTest, AFailedFirstAddIsRetriedEveryFourSecondsUntilItWorks) {
    sign_in();
    desktop.refuse_icon_adds(2);
    start();
    EXPECT_FALSE(tray_icon());
    EXPECT_TRUE(logged("[windows_system_tray::add_icon] failed to add icon"));
    clock.advance(std::chrono::milliseconds(3999));
    desktop.pump();
    EXPECT_FALSE(tray_icon());
    clock.advance(std::chrono::milliseconds(1));
    desktop.pump();
    EXPECT_FALSE(tray_icon()) << "the second add was refused too";
    clock.advance(std::chrono::milliseconds(4000));
    desktop.pump();
    ASSERT_TRUE(tray_icon());
    EXPECT_EQ(tray_icon()->tip, "Wendlow");
    EXPECT_TRUE(desktop.timers().empty()) << "the retry timer stops once the icon is there";
}

TEST_F(ShellTest, AfterTheTaskbarRestartsTheIconComesBackWithTheNormalPicture) {
    sign_in();
    start();
    shell.set_tray_state(TRAY_STATE_ERROR);
    desktop.restart_taskbar();
    desktop.pump();
    ASSERT_TRUE(tray_icon());
    EXPECT_EQ(tray_icon()->picture_resource, static_cast<std::uint32_t>(IDI_WENDLOW));
    EXPECT_EQ(tray_icon()->tip, "Wendlow");
    EXPECT_TRUE(logged("[windows_ui::assistant] taskbar restarted"));
    shell.set_tray_state(TRAY_STATE_FEED_UPDATED);
    EXPECT_EQ(tray_icon()->picture_resource, static_cast<std::uint32_t>(IDI_WENDLOW_ATTENTION));
}

TEST_F(ShellTest, EachTrayStateShowsItsPicture) {
    sign_in();
    start();
    const std::vector<std::pair<std::int32_t, int>> pictures = {
        {TRAY_STATE_NOT_LOGGING, IDI_WENDLOW_NOT_LOGGING}, {TRAY_STATE_ERROR, IDI_WENDLOW_ATTENTION},
        {TRAY_STATE_FEED_UPDATED, IDI_WENDLOW_ATTENTION},  {TRAY_STATE_FOCUS, IDI_WENDLOW},
        {TRAY_STATE_FOCUS_PROGRESS, IDI_WENDLOW_FOCUS},    {TRAY_STATE_TIMER, IDI_WENDLOW_FOCUS},
        {TRAY_STATE_NORMAL, IDI_WENDLOW},                  {42, IDI_WENDLOW},
    };
    for (const auto& each : pictures) {
        shell.set_tray_state(each.first);
        EXPECT_EQ(shell.get_tray_state(), each.first);
        EXPECT_EQ(tray_icon()->picture_resource, static_cast<std::uint32_t>(each.second)) << each.first;
    }
}

TEST_F(ShellTest, ABalloonShowsTheAlertWithItsSoundButTheUnpauseNoticeHasNone) {
    sign_in();
    settings().set_ui_sounds_on(true);
    start();
    shell.set_tray_state(TRAY_STATE_NOT_LOGGING);
    shell.ux_display_alert_message("Focus session started.");
    const auto shown = desktop.balloons();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].title, "Wendlow Alert");
    EXPECT_EQ(shown[0].text, "Focus session started.");
    EXPECT_EQ(shown[0].picture_resource, static_cast<std::uint32_t>(IDI_WENDLOW));
    EXPECT_TRUE(shown[0].no_sound) << "the client plays its own sound";
    EXPECT_EQ(system_shell.sounds(),
              std::vector<std::string>{windows_system::get_exe_dir() + "/wlx/assets/Focus_Session_Start.wav"});
    EXPECT_EQ(tray_icon()->picture_resource, static_cast<std::uint32_t>(IDI_WENDLOW))
        << "the balloon's picture stays until the tray state next changes";
    shell.set_tray_state(TRAY_STATE_NORMAL);
    shell.set_tray_state(TRAY_STATE_NOT_LOGGING);
    EXPECT_EQ(tray_icon()->picture_resource, static_cast<std::uint32_t>(IDI_WENDLOW_NOT_LOGGING));

    shell.ux_display_alert_message("Wendlow unpaused.");
    EXPECT_EQ(desktop.balloons().size(), 2u);
    EXPECT_EQ(system_shell.sounds().size(), 1u) << "no sound for the unpause notice";
    EXPECT_TRUE(logged("[WLALERT] windows_system_tray::show_balloon() is showing alert: \"Wendlow unpaused.\""));

    const std::string long_text(300, 'x');
    shell.ux_display_alert_message(long_text);
    EXPECT_EQ(desktop.balloons().back().text.size(), 255u);
}

TEST_F(ShellTest, OperationsOnAnIconThatIsNotThereFailAndSaySo) {
    sign_in();
    desktop.refuse_icon_adds(100);
    start();
    shell.ux_display_alert_message("An alert");
    shell.set_tray_state(TRAY_STATE_ERROR);
    EXPECT_TRUE(desktop.balloons().empty());
    EXPECT_TRUE(logged("[windows_system_tray::show_balloon] icon not installed"));
    EXPECT_TRUE(logged("[windows_system_tray::set_icon] icon not installed"));
}

// ---- the pointer ----

TEST_F(ShellTest, ALeftClickShowsTheAssistantAndASecondOneWhileItIsInUseHidesIt) {
    sign_in();
    start();
    ASSERT_FALSE(assistant_visible());
    desktop.tray_pointer(icon(), mouse_move);
    desktop.tray_pointer(icon(), left_button_down);
    desktop.tray_pointer(icon(), left_button_up);
    EXPECT_TRUE(assistant_visible());
    EXPECT_EQ(desktop.foreground_window(), assistant());
    EXPECT_TRUE(logged("[windows_ui:assistant]tray click: before press not in use, now not in use -> show"));
    // The press takes the focus away from the Assistant; the sample taken
    // while the pointer moved over the icon still knows it was in use.
    shell.show_troubleshooting_window();
    desktop.send_close(help());
    shell.show_assistant_window();
    desktop.tray_pointer(icon(), mouse_move);
    desktop.tray_pointer(icon(), left_button_down);
    desktop.set_foreground(help());            // what the press does to the focus, as far as the test goes
    desktop.tray_pointer(icon(), mouse_move);  // ignored while the button is down
    desktop.tray_pointer(icon(), left_button_up);
    EXPECT_FALSE(assistant_visible());
    EXPECT_TRUE(logged("[windows_ui:assistant]tray click: before press in use, now not in use -> hide"));
    EXPECT_EQ(desktop.menus_shown(), 0u);
}

TEST_F(ShellTest, TheRightClickOpensTheMenuAndThePrimaryClickSettingSwapsTheButtons) {
    sign_in();
    start();
    desktop.tray_pointer(icon(), right_button_down);
    desktop.tray_pointer(icon(), right_button_up);
    EXPECT_EQ(desktop.menus_shown(), 1u);
    EXPECT_FALSE(assistant_visible());
    ASSERT_TRUE(desktop.last_menu());
    EXPECT_EQ(desktop.last_menu()->owner, assistant());

    settings().set_primary_click_opens_menu(true);
    desktop.tray_pointer(icon(), left_button_down);
    desktop.tray_pointer(icon(), left_button_up);
    EXPECT_EQ(desktop.menus_shown(), 2u);
    desktop.tray_pointer(icon(), right_button_down);
    desktop.tray_pointer(icon(), right_button_up);
    EXPECT_TRUE(assistant_visible());
}

TEST_F(ShellTest, ADoubleClickCountsAsAPressAndAMinimisedAssistantIsRestoredNotToggled) {
    sign_in();
    start();
    // Down, up (shown), double click, up (it was in use before: hidden).
    desktop.tray_pointer(icon(), left_button_down);
    desktop.tray_pointer(icon(), left_button_up);
    EXPECT_TRUE(assistant_visible());
    desktop.tray_pointer(icon(), left_button_double_click);
    desktop.tray_pointer(icon(), left_button_up);
    EXPECT_FALSE(assistant_visible());

    shell.show_assistant_window();
    desktop.send(assistant(), platform::message_number::system_command, platform::system_command_code::minimize, 0);
    EXPECT_TRUE(shell.assistant().minimized());
    desktop.tray_pointer(icon(), left_button_down);
    desktop.tray_pointer(icon(), left_button_up);
    desktop.pump();  // the restore command posted to the window
    EXPECT_FALSE(shell.assistant().minimized());
    EXPECT_TRUE(assistant_visible());
}

TEST_F(ShellTest, AClickOnABalloonShowsTheAssistantAtTheNextTick) {
    sign_in();
    start();
    desktop.tray_pointer(icon(), balloon_clicked);
    EXPECT_FALSE(assistant_visible());
    EXPECT_EQ(shell.queued_event_count(), 1u);
    shell.event_handler();
    EXPECT_TRUE(assistant_visible());
}

// ---- taskbar progress ----

TEST_F(ShellTest, AFocusSessionShowsAtLeastTwoPercentAtOnceGrowsAndEndsWithTheSession) {
    sign_in();
    start();
    ASSERT_TRUE(desktop.post(assistant(), platform::current_message_loop().register_message("TaskbarButtonCreated")));
    desktop.pump();
    start_session(25 * shell_minute);
    shell.set_tray_state(TRAY_STATE_FOCUS_PROGRESS);
    auto shown = desktop.progress(assistant());
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->state, platform::progress_state::normal);
    EXPECT_EQ(shown->done, 0u);
    EXPECT_EQ(shown->total, 1500u);
    clock.advance(std::chrono::milliseconds(50));
    desktop.pump();
    EXPECT_EQ(desktop.progress(assistant())->done, 30u) << "2 % of 1500 s at once";
    shell.set_tray_state(TRAY_STATE_FOCUS_PROGRESS);  // every tick of the session: no restart
    clock.advance_seconds(750);
    desktop.pump();
    EXPECT_EQ(desktop.progress(assistant())->done, static_cast<std::uint64_t>(1500 - focus.secondsRemaining()));
    clock.advance_seconds(750);
    desktop.pump();
    EXPECT_EQ(desktop.progress(assistant())->state, platform::progress_state::none);
    EXPECT_TRUE(desktop.timers().empty());
}

TEST_F(ShellTest, WithoutATaskbarButtonASessionOnlyChangesThePicture) {
    sign_in();
    start();
    start_session(25 * shell_minute);
    shell.set_tray_state(TRAY_STATE_FOCUS_PROGRESS);
    EXPECT_FALSE(desktop.progress(assistant()));
    EXPECT_TRUE(desktop.timers().empty());
    EXPECT_EQ(tray_icon()->picture_resource, static_cast<std::uint32_t>(IDI_WENDLOW_FOCUS));
}

TEST(FocusProgressTest, ShowsAtLeastTwoPercentNeverDividesByZeroAndEndsAtTheTotal) {
    struct progress_case {
        std::int64_t total;
        std::int64_t remaining;
        std::optional<std::int64_t> shown;
    };
    const std::vector<progress_case> cases = {
        {1500, 1500, 30}, {1500, 1480, 30}, {1500, 1400, 100}, {1500, 1, 1499}, {1500, 0, std::nullopt},
        {1500, -5, std::nullopt}, {0, 0, std::nullopt}, {0, 100, std::nullopt}, {-3, 10, std::nullopt},
        {10, 10, 0},  // 2 % of 10 s is no whole second yet
    };
    for (const progress_case& one : cases) {
        EXPECT_EQ(focus_progress_value(one.total, one.remaining), one.shown) << one.total << " " << one.remaining;
    }
}

// ---- the menu ----

// The menu as lines: "text #id", "(greyed)" when greyed, submenus indented.
std::vector<std::string> lines_of(const platform::menu& items, const std::string& indent = "") {
    std::vector<std::string> lines;
    for (const platform::menu_item& item : items) {
        if (item.type == platform::menu_item::kind::separator) {
            lines.push_back(indent + "---");
            continue;
        }
        std::string line = indent + item.text;
        if (item.id != 0) line += " #" + std::to_string(item.id);
        if (item.greyed) line += " (greyed)";
        lines.push_back(line);
        if (item.type == platform::menu_item::kind::submenu) {
            for (const std::string& inner : lines_of(item.items, indent + "  ")) lines.push_back(inner);
        }
    }
    return lines;
}

const std::vector<std::string> help_lines = {
    "Help", "  Help Center #40012", "  Open Troubleshooting #40025", "  Refresh Assistant #40023", "  ---",
    "  Check for Updates... #40013"};

std::vector<std::string> joined(std::vector<std::string> front, const std::vector<std::string>& back) {
    front.insert(front.end(), back.begin(), back.end());
    return front;
}

ui_state signed_in_state() {
    ui_state state;
    state.signed_in = true;
    state.pausing_allowed = true;
    return state;
}

TEST(TrayMenuTest, ItemsAndGreyingFollowTheUsersState) {
    const std::vector<std::string> focus_items = {
        "Start Focus Session", "  For 15 minutes #40027", "  For 30 minutes #40028", "  For 1 hour #40029",
        "  For 2 hours #40030", "  Custom... #40031"};
    const std::vector<std::string> pause_items = {"Pause", "  For 15 minutes #40003", "  For 1 hour #40004",
                                                  "  Until tomorrow #40005"};
    struct menu_case {
        const char* name;
        std::function<void(ui_state&)> setup;
        std::vector<std::string> lines;
    };
    const std::vector<menu_case> cases = {
        {"signed out", [](ui_state& s) { s = ui_state(); },
         joined({"Log In #40036", "---"}, joined(help_lines, {"Quit #40002"}))},
        {"signed in, nothing running", [](ui_state&) {},
         joined(joined({"No session running (greyed)", "---", "Go to Dashboard #40006", "Open Assistant #40037", "---"},
                       focus_items),
                joined(joined({"Start Timer #40035"}, pause_items),
                       joined({"Enable Strict Focus #40034", "---"},
                              joined(help_lines, {"Log Out #40026", "Quit #40002"}))))},
        {"paused until tomorrow",
         [](ui_state& s) {
             s.paused = true;
             s.paused_until_tomorrow = true;
             s.pause_seconds_left = 3600;
         },
         joined(joined({"Paused until tomorrow (greyed)", "---", "Go to Dashboard #40006", "Open Assistant #40037", "---"},
                       {"Start Focus Session (greyed)", "  For 15 minutes #40027", "  For 30 minutes #40028",
                        "  For 1 hour #40029", "  For 2 hours #40030", "  Custom... #40031"}),
                joined({"Start Timer #40035 (greyed)", "Unpause #40033", "Enable Strict Focus #40034", "---"},
                       joined(help_lines, {"Log Out #40026", "Quit #40002"})))},
        {"a Strict Focus session locks",
         [](ui_state& s) {
             s.strict_focus_on = true;
             s.session_running = true;
             s.seconds_remaining = 61;
         },
         joined({"Focus Session: 2 min left (greyed)", "---", "Go to Dashboard #40006", "Open Assistant #40037", "---",
                 "Stop Focus Session #40032 (greyed)", "Start Timer #40035 (greyed)", "Pause (greyed)",
                 "  For 15 minutes #40003", "  For 1 hour #40004", "  Until tomorrow #40005",
                 "Disable Strict Focus #40034 (greyed)", "---"},
                joined(help_lines, {"Log Out #40026 (greyed)", "Quit #40002 (greyed)"}))},
        {"a timer runs, pausing not allowed",
         [](ui_state& s) {
             s.session_running = true;
             s.timer_running = true;
             s.strict_focus_on = true;
             s.seconds_elapsed = 119;
             s.pausing_allowed = false;
         },
         joined({"Timer: 1 min (greyed)", "---", "Go to Dashboard #40006", "Open Assistant #40037", "---",
                 "Start Focus Session (greyed)", "  For 15 minutes #40027", "  For 30 minutes #40028",
                 "  For 1 hour #40029", "  For 2 hours #40030", "  Custom... #40031", "Stop Timer #40038",
                 "Disable Strict Focus #40034", "---"},
                joined(help_lines, {"Log Out #40026", "Quit #40002"}))},
    };
    for (const menu_case& one : cases) {
        ui_state state = signed_in_state();
        one.setup(state);
        EXPECT_EQ(lines_of(build_tray_menu(state)), one.lines) << one.name;
    }
}

TEST(TrayMenuTest, TheStatusLineGivesWholeMinutes) {
    struct status_case {
        std::function<void(ui_state&)> setup;
        std::string text;
    };
    const std::vector<status_case> cases = {
        {[](ui_state& s) { s.signed_in = false; }, ""},
        {[](ui_state& s) { s.paused = true, s.pause_seconds_left = 61; }, "Paused: 2 min left"},
        {[](ui_state& s) { s.paused = true, s.pause_seconds_left = 0; }, "Paused: 0 min left"},
        {[](ui_state& s) { s.session_running = true, s.seconds_remaining = 60; }, "Focus Session: 1 min left"},
        {[](ui_state& s) { s.session_running = true, s.seconds_remaining = -4; }, "Focus Session: 0 min left"},
        {[](ui_state& s) { s.session_running = s.timer_running = true, s.seconds_elapsed = 59; }, "Timer: 0 min"},
        {[](ui_state& s) { s.outside_logging_hours = true; }, "Outside logging hours"},
        {[](ui_state&) {}, "No session running"},
    };
    for (const status_case& one : cases) {
        ui_state state = signed_in_state();
        one.setup(state);
        EXPECT_EQ(tray_status_text(state), one.text);
    }
}

TEST_F(ShellTest, TheMenuIsBuiltFromTheStateWhenItOpensAndItsChoiceReachesTheWindow) {
    sign_in();
    start();
    desktop.set_pointer_position(platform::point{1200, 990});
    desktop.choose_next_menu_item(IDM_OPEN_TROUBLESHOOTING);
    desktop.tray_pointer(icon(), right_button_down);
    desktop.tray_pointer(icon(), right_button_up);
    desktop.pump();
    ASSERT_TRUE(desktop.last_menu());
    EXPECT_EQ(desktop.last_menu()->at.x, 1200);
    EXPECT_EQ(lines_of(desktop.last_menu()->items).front(), "No session running (greyed)");
    EXPECT_TRUE(shell.is_troubleshooting_window_visible());
}

// ---- the commands ----

struct command_case {
    std::uint16_t id;
    const char* usage_event;  // the logged details of "menu_selected"; none: no event
    std::function<bool(ShellTest&)> done;
};

TEST_F(ShellTest, EveryMenuCommandRecordsItsUsageEventAndReachesItsAction) {
    sign_in();
    start();
    const auto paused_for = [](ShellTest& t, duration length) {
        return t.settings().get_paused_until() == current_time() + length;
    };
    const std::vector<command_case> cases = {
        {IDM_PAUSE_15_MINUTES, "{\"item\":\"pause\",\"option\":\"15_min\"}",
         [&](ShellTest& t) { return paused_for(t, 15 * shell_minute); }},
        {IDM_UNPAUSE, "{\"item\":\"unpause\"}",
         [](ShellTest& t) { return t.settings().get_paused_until() == current_time() - shell_second; }},
        {IDM_PAUSE_1_HOUR, "{\"item\":\"pause\",\"option\":\"60_min\"}",
         [&](ShellTest& t) { return paused_for(t, 60 * shell_minute); }},
        {IDM_PAUSE_UNTIL_TOMORROW, "{\"item\":\"pause\",\"option\":\"until_tomorrow\"}",
         [&](ShellTest& t) { return paused_for(t, 16 * 60 * shell_minute); }},
        {IDM_GO_TO_DASHBOARD, "{\"item\":\"go_to_dashboard\"}",
         [](ShellTest& t) { return t.system_shell.opened().back() == dashboard_url(); }},
        {IDM_HELP_CENTER, "{\"item\":\"help_center\"}",
         [](ShellTest& t) { return t.system_shell.opened().back() == help_center_url(); }},
        {IDM_CHECK_FOR_UPDATES, "{\"item\":\"check_for_updates\"}",
         [](ShellTest& t) { return t.settings().get_update_check_requested(); }},
        {IDM_OPEN_TROUBLESHOOTING, "{\"item\":\"open_troubleshooting\"}",
         [](ShellTest& t) { return t.shell.is_troubleshooting_window_visible(); }},
        {IDM_STRICT_FOCUS, "{\"item\":\"strict_focus\",\"option\":\"on\"}",
         [](ShellTest& t) { return t.settings().get_strict_focus(); }},
        {IDM_STRICT_FOCUS, "{\"item\":\"strict_focus\",\"option\":\"off\"}",
         [](ShellTest& t) { return !t.settings().get_strict_focus(); }},
        {IDM_OPEN_ASSISTANT, "{\"item\":\"open_assistant\"}", [](ShellTest& t) { return t.assistant_visible(); }},
        {IDM_FOCUS_CUSTOM, "{\"item\":\"start_focus_session\",\"option\":\"custom\"}",
         [](ShellTest& t) { return t.shell.queued_event_count() == 1u; }},
        {IDM_LOG_IN, nullptr, [](ShellTest& t) { return t.assistant_visible(); }},
    };
    for (const command_case& one : cases) {
        shell.hide_assistant_window();
        while (shell.queued_event_count() > 0) shell.pop_event();
        guard.clear_log();
        choose(one.id);
        EXPECT_TRUE(one.done(*this)) << one.id;
        if (one.usage_event) {
            EXPECT_TRUE(logged(std::string("[client_events::record] menu_selected ") + one.usage_event)) << one.id;
        } else {
            EXPECT_FALSE(logged("[client_events::record] menu_selected")) << one.id;
        }
    }
    EXPECT_FALSE(shell.on_tray_command(4242)) << "not a command of the menu";
}

TEST_F(ShellTest, RefreshAssistantDownloadsInTheBackgroundAndShowsTheErrorPageWhenItFails) {
    sign_in();
    start();
    choose(IDM_REFRESH_ASSISTANT);
    ASSERT_TRUE(shell.finish_background_work(std::chrono::seconds(30)));
    desktop.pump();
    EXPECT_TRUE(logged("[client_events::record] menu_selected {\"item\":\"refresh_assistant\"}"));
    EXPECT_TRUE(logged("[windows_ui::assistant] refresh assistant: 0"));
    EXPECT_TRUE(logged("[windows_ui]ASSISTANT: showing load error page"));
}

TEST_F(ShellTest, QuitEndsTheLoopUnlessStrictFocusLocksTheSession) {
    sign_in();
    start();
    settings().set_strict_focus(true);
    start_session(25 * shell_minute);
    choose(IDM_QUIT);
    EXPECT_FALSE(desktop.quit_seen());
    EXPECT_EQ(shell.pop_alert_message(),
              std::optional<std::string>("Strict Focus is on. You can quit Wendlow when this Focus Session ends."));
    FocusManager::UserGlobalState none;
    focus.respondToUGS(none);
    choose(IDM_QUIT);
    EXPECT_TRUE(desktop.quit_seen());
    EXPECT_EQ(desktop.quit_code_seen(), 0);
    EXPECT_FALSE(desktop.find_window(IDD_ASSISTANT)) << "quitting destroys the Assistant window";
    EXPECT_FALSE(tray_icon()) << "and its icon";
}

TEST_F(ShellTest, FocusSessionsAndTimersStartAndStopFromTheMenu) {
    sign_in();
    start();
    // A started session's server call fails (no service here); the session
    // runs locally at once, as the focus manager starts it.
    choose(IDM_FOCUS_30_MINUTES);
    EXPECT_TRUE(logged("[client_events::record] menu_selected {\"item\":\"start_focus_session\",\"option\":\"30_min\"}"));
    EXPECT_EQ(focus.state(), FocusManager::state_running);
    choose(IDM_STOP_FOCUS_SESSION);
    EXPECT_TRUE(logged("[client_events::record] menu_selected {\"item\":\"stop_focus_session\"}"));
    EXPECT_NE(focus.state(), FocusManager::state_running);
    choose(IDM_START_TIMER);
    EXPECT_TRUE(logged("[client_events::record] menu_selected {\"item\":\"start_timer\"}"));
    EXPECT_EQ(focus.state(), FocusManager::state_running);
    choose(IDM_STOP_TIMER);
    EXPECT_TRUE(logged("[client_events::record] menu_selected {\"item\":\"stop_timer\"}"));
    EXPECT_NE(focus.state(), FocusManager::state_running);
}

TEST_F(ShellTest, LogOutRunsTheSignOutOnceAndARefusalIsToldOnce) {
    sign_in();
    start();
    settings().set_strict_focus(true);
    start_session(25 * shell_minute);
    choose(IDM_LOG_OUT);
    EXPECT_EQ(shell.pop_alert_message(),
              std::optional<std::string>("Strict Focus is on. You can log out when this Focus Session ends."));
    EXPECT_EQ(shell.pop_alert_message(), std::nullopt) << "refused once, told once";
    EXPECT_TRUE(settings().is_authenticated());

    FocusManager::UserGlobalState none;
    focus.respondToUGS(none);
    choose(IDM_LOG_OUT);
    EXPECT_EQ(times_logged("[User Action][ui::on_sign_out] User chose to sign out."), 1u);
    EXPECT_FALSE(settings().is_authenticated());
    EXPECT_TRUE(assistant_visible()) << "the sign-in view";
}

}  // namespace
}  // namespace tests
}  // namespace wl
