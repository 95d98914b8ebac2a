// The headless UI prints, one line each, what the recording UI records for
// the same operations: status line, alerts, notices, meetings, addresses
// and tray states; colour codes only on a terminal; the same lines in the
// debug log; addresses that are not http or https are not opened.

#include "ui_core/headless_ui.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <string>
#include <vector>

#include "support/config_guard.h"
#include "support/fakes/fake_clock.h"
#include "support/fakes/fake_console.h"
#include "support/installed.h"
#include "support/recording_ui.h"

namespace wl {
namespace tests {
namespace {

class HeadlessUiTest : public ::testing::Test {
protected:
    HeadlessUiTest() { guard.settings().set_debug_log_level(static_cast<std::int32_t>(0xffff)); }

    config_guard guard;
    installed<fake_console> console;
};

// One user-visible operation, what the recording UI records for it, and
// the line the headless UI prints for it.
struct shown_case {
    std::function<void(ui&)> act;
    recorded_call recorded;
    std::string printed;
};

TEST_F(HeadlessUiTest, PrintsOneLineForEveryOperationTheRecordingUiRecords) {
    const std::vector<shown_case> cases = {
        {[](ui& u) { u.ux_display_alert_message("Time to stretch"); },
         {"ux_display_alert_message", {"Time to stretch"}},
         "Alert: Time to stretch"},
        {[](ui& u) { u.join_meeting("2026-12-26 11:00", "https://meet.example/9"); },
         {"join_meeting", {"2026-12-26 11:00", "https://meet.example/9"}},
         "Meeting: https://meet.example/9 (expires 2026-12-26 11:00)"},
        {[](ui& u) { u.show_message_box("Sign-in failed", "Wendlow"); },
         {"show_message_box", {"Sign-in failed", "Wendlow"}},
         "Notice: Wendlow: Sign-in failed"},
        {[](ui& u) { u.on_update_check_result(true); },
         {"on_update_check_result", {"true"}},
         "Update: a newer version is available"},
        {[](ui& u) { u.ux_open_url("https://app.example/dashboard"); },
         {"ux_open_url", {"https://app.example/dashboard"}},
         "Open: https://app.example/dashboard"},
        {[](ui& u) { u.set_tray_state(TRAY_STATE_FOCUS); },
         {"set_tray_state", {"4"}},
         "Tray: focus"},
    };
    for (const shown_case& one : cases) {
        recording_ui recording;
        headless_ui headless;
        console.clear();
        one.act(recording);
        one.act(headless);
        ASSERT_EQ(recording.calls().size(), 1u) << one.printed;
        EXPECT_EQ(recording.calls().front(), one.recorded) << one.printed;
        const auto lines = console.lines();
        ASSERT_FALSE(lines.empty()) << one.printed;
        EXPECT_EQ(lines.front(), one.printed);
        EXPECT_NE(guard.log_text().find("[headless_ui] " + one.printed), std::string::npos) << one.printed;
    }
}

TEST_F(HeadlessUiTest, StatusLineIsPrintedWhenItChangesAndOnlyThen) {
    headless_ui headless;
    guard.settings().set_status("Connected", false);
    headless.set_tray_state(TRAY_STATE_NORMAL);
    headless.set_tray_state(TRAY_STATE_NORMAL);
    guard.settings().set_status("No connection", true);
    headless.set_tray_state(TRAY_STATE_ERROR);
    const std::vector<std::string> expected = {"Status: Connected", "Tray: error", "Status: No connection"};
    EXPECT_EQ(console.lines(), expected);
}

TEST_F(HeadlessUiTest, ColourCodesOnlyWhenTheOutputIsATerminal) {
    headless_ui headless;
    headless.ux_display_alert_message("plain");
    console.set_terminal(true);
    headless.ux_display_alert_message("coloured");
    const auto lines = console.lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].find('\x1b'), std::string::npos);
    EXPECT_NE(lines[1].find('\x1b'), std::string::npos);
    EXPECT_NE(lines[1].find("coloured"), std::string::npos);
    // The debug log never holds colour codes.
    EXPECT_EQ(guard.log_text().find('\x1b'), std::string::npos);
}

TEST_F(HeadlessUiTest, AddressesThatAreNotHttpOrHttpsAreLoggedNotOpened) {
    headless_ui headless;
    for (const std::string address : {"file:///etc/passwd", "javascript:alert(1)", "ms-settings:privacy", ""}) {
        headless.ux_open_url(address);
    }
    EXPECT_TRUE(console.lines().empty());
    EXPECT_NE(guard.log_text().find("not opened: file:///etc/passwd"), std::string::npos);
}

TEST_F(HeadlessUiTest, KeepsTheStateTheOperationsAnswerWith) {
    headless_ui headless;
    EXPECT_FALSE(headless.is_assistant_visible());
    headless.show_assistant_window();
    EXPECT_TRUE(headless.is_assistant_visible());
    headless.hide_assistant_window();
    EXPECT_FALSE(headless.is_assistant_visible());
    headless.set_tray_state(TRAY_STATE_TIMER);
    EXPECT_EQ(headless.get_tray_state(), TRAY_STATE_TIMER);
    headless.set_log_network_checked(true);
    EXPECT_TRUE(headless.is_log_network_checked());
    EXPECT_FALSE(headless.is_log_errors_checked());
    headless.set_window_title("Inbox");
    EXPECT_EQ(headless.field(6), "Inbox");
    EXPECT_FALSE(headless.show_confirm_box("Sign out?", "Wendlow"));
}

TEST_F(HeadlessUiTest, RunTicksEvery250MillisecondsUntilTheTickAsksToEnd) {
    installed<fake_clock> clock(0);
    headless_ui headless;
    std::vector<platform::clock_service::steady_time> tick_times;
    std::atomic<std::size_t> ticks{0};
    headless.set_tick([&] {
        tick_times.push_back(clock.steady_now());
        ticks.store(tick_times.size());
        return tick_times.size() == 3 ? -1 : 0;
    });
    // The loop sleeps until the next tick is due: each step of the fake
    // clock to that time releases exactly one tick.
    std::thread mover([&] {
        for (std::size_t step = 1; step < 3; ++step) {
            for (int spin = 0; spin < 10000000 && ticks.load() < step; ++spin) std::this_thread::yield();
            if (!clock.await_waiting(1)) return;
            clock.advance(std::chrono::milliseconds(100));  // not yet due: the loop sleeps on
            if (!clock.await_waiting(1)) return;
            clock.advance(std::chrono::milliseconds(150));
        }
    });
    const int result = headless.run();
    mover.join();
    EXPECT_EQ(result, -1);
    ASSERT_EQ(tick_times.size(), 3u);
    EXPECT_EQ(tick_times[1] - tick_times[0], std::chrono::milliseconds(250));
    EXPECT_EQ(tick_times[2] - tick_times[1], std::chrono::milliseconds(250));
}

TEST_F(HeadlessUiTest, QuitEndsTheLoopWithZero) {
    headless_ui headless;
    headless.quit();
    EXPECT_EQ(headless.run(), 0);
}

}  // namespace
}  // namespace tests
}  // namespace wl
