// The headless UI: one printed line for each operation a user would see,
// the same lines in the debug log without meeting addresses or address
// queries, no control character of outside text on the terminal, and its
// loop: the real tick every 250 ms, sleeping on the wait service in between,
// woken at once by a stop request, ended by quit() or by the tick giving up.

#include "desktop/headless_ui.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "support/fakes/fake_console.h"
#include "support/fakes/fake_stop_requests.h"
#include "support/recording_shell.h"
#include "support/ui_logic_fixture.h"

namespace wl {
namespace tests {
namespace {

template <class Shell>
class headless_fixture : public ui_logic_test<Shell> {
protected:
    headless_fixture() {
        this->shell.show_after_each_tick([this] { ticks_run.fetch_add(1); });
    }

    // Runs the loop on its own thread while `drive` moves the clock; a loop
    // still running when `drive` is done is quit (and the test fails).
    int run_while(const std::function<void()>& drive) {
        std::atomic<int> result{still_running};
        std::thread loop([&] { result.store(this->shell.run()); });
        drive();
        if (result.load() == still_running) {
            for (int spin = 0; spin < 20000000 && result.load() == still_running; ++spin) std::this_thread::yield();
        }
        if (result.load() == still_running) this->shell.quit();
        loop.join();
        return result.load();
    }

    // Waits (bounded) until the loop has run `count` ticks in all.
    bool await_ticks(std::size_t count) {
        for (int spin = 0; spin < 20000000 && ticks_run.load() < count; ++spin) std::this_thread::yield();
        return ticks_run.load() >= count;
    }

    // Once the loop sleeps, moves the clock to its next tick and waits for
    // that tick; false when the loop ended or did not tick.
    bool next_tick() {
        const std::size_t before = ticks_run.load();
        if (!this->clock.await_waiting(1)) return false;
        this->clock.advance(std::chrono::milliseconds(250));
        return await_ticks(before + 1);
    }

    bool printed(const std::string& line) {
        for (const std::string& each : this->console.lines()) {
            if (each == line) return true;
        }
        return false;
    }

    static constexpr int still_running = 12345;
    std::atomic<std::size_t> ticks_run{0};
};

class HeadlessUiTest : public headless_fixture<headless_ui> {};

// One user-visible operation, what the recording shell records for it, and
// the line the headless UI prints for it.
struct shown_case {
    std::function<void(desktop_ui&)> act;
    recorded_call recorded;
    std::string printed;
};

TEST_F(HeadlessUiTest, PrintsOneLineForEveryOperationTheRecordingShellRecords) {
    const std::vector<shown_case> cases = {
        {[](desktop_ui& u) { u.ux_display_alert_message("Time to stretch"); },
         {"ux_display_alert_message", {"Time to stretch"}},
         "Alert: Time to stretch"},
        {[](desktop_ui& u) { u.show_message_box("Sign-in failed", "Wendlow"); },
         {"show_message_box", {"Sign-in failed", "Wendlow"}},
         "Notice: Wendlow: Sign-in failed"},
        {[](desktop_ui& u) { u.on_update_check_result(true); },
         {"on_update_check_result", {"true"}},
         "Update: a newer version is available"},
        {[](desktop_ui& u) { u.ux_open_url("https://app.example/dashboard"); },
         {"ux_open_url", {"https://app.example/dashboard"}},
         "Open: https://app.example/dashboard"},
        {[](desktop_ui& u) { u.set_tray_state(TRAY_STATE_FOCUS); },
         {"set_tray_state", {"4"}},
         "Tray: focus (a focus session of another device blocks sites)"},
        {[](desktop_ui& u) { u.reload_assistant_window(); },
         {"reload_assistant_window", {}},
         "Assistant: refreshed from the page cache"},
        {[](desktop_ui& u) { u.send_javascript_to_assistant_webview("WLX.client.openOfflineTimeWindow('2026-03-02 08:10:00');"); },
         {"send_javascript_to_assistant_webview", {"WLX.client.openOfflineTimeWindow('2026-03-02 08:10:00');"}},
         "Assistant: offline-time prompt: how was the time away since 2026-03-02 08:10:00"},
    };
    for (const shown_case& one : cases) {
        recording_shell recording;
        headless_ui headless;
        console.clear();
        one.act(recording);
        one.act(headless);
        ASSERT_EQ(recording.calls().size(), 1u) << one.printed;
        EXPECT_EQ(recording.calls().front(), one.recorded) << one.printed;
        const auto lines = console.lines();
        ASSERT_FALSE(lines.empty()) << one.printed;
        EXPECT_EQ(lines.front(), one.printed);
        EXPECT_TRUE(logged("[headless_ui] " + one.printed)) << one.printed;
    }
}

// Whoever has a meeting's address can join it, and queries carry tokens:
// the terminal shows them to the user, the log (sent to support) never.
TEST_F(HeadlessUiTest, MeetingAddressesAndAddressQueriesStayOutOfTheLog) {
    ui_event meeting;
    meeting.kind = UI_EVENT_MEETING;
    meeting.alert = "Stand-up in 5 minutes";
    meeting.meeting = WLCore::Network::API::MeetingInfo{"2026-03-02T08:05:00Z", "https://meet.example/j/8812?pwd=s3cr3t"};
    shell.queue_event(meeting);
    ui_event alert;
    alert.kind = UI_EVENT_ALERT;
    alert.url = "https://app.example/report?token=tok-77119";
    alert.alert = "Your report is ready";
    shell.queue_event(alert);
    ticks(4);

    EXPECT_TRUE(printed("Meeting: https://meet.example/j/8812?pwd=s3cr3t (expires 2026-03-02T08:05:00Z)"));
    EXPECT_TRUE(printed("Open: https://app.example/report?token=tok-77119"));
    EXPECT_TRUE(printed("Alert: Stand-up in 5 minutes"));
    const std::string log = guard.log_text();
    EXPECT_EQ(log.find("meet.example"), std::string::npos);
    EXPECT_EQ(log.find("s3cr3t"), std::string::npos);
    EXPECT_EQ(log.find("tok-77119"), std::string::npos);
    EXPECT_TRUE(logged("[headless_ui] Meeting: [redacted] (expires 2026-03-02T08:05:00Z)"));
    EXPECT_TRUE(logged("[headless_ui] Open: https://app.example/report"));
}

TEST_F(HeadlessUiTest, ColourCodesOnlyOnATerminalAndNeverFromOutsideText) {
    shell.ux_display_alert_message("plain");
    console.set_terminal(true);
    shell.ux_display_alert_message("coloured");
    // An alert from the service that would retitle and clear the terminal.
    shell.ux_display_alert_message("\x1b]0;owned\x07\x1b[2Jhello\xc2\x9b" "31m");
    const auto lines = console.lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].find('\x1b'), std::string::npos);
    EXPECT_NE(lines[1].find('\x1b'), std::string::npos);
    EXPECT_NE(lines[1].find("coloured"), std::string::npos);
    const std::string hostile = lines[2].substr(lines[2].find("\x1b[0m ") + 5);
    EXPECT_EQ(hostile.find('\x1b'), std::string::npos);
    EXPECT_EQ(hostile.find('\x07'), std::string::npos);
    EXPECT_EQ(hostile.find("\xc2\x9b"), std::string::npos);
    EXPECT_NE(hostile.find("hello"), std::string::npos);
    // The debug log never holds colour codes.
    EXPECT_EQ(guard.log_text().find('\x1b'), std::string::npos);
}

TEST_F(HeadlessUiTest, AnAlertPlaysItsSoundButTheUnpauseNoticeNone) {
    settings().set_ui_sounds_on(true);
    shell.ux_display_alert_message("Wendlow will now pause for 15 minutes.");
    shell.ux_display_alert_message("Wendlow is now unpaused.");
    const std::vector<std::string> expected = {"Alert: Wendlow will now pause for 15 minutes.", "Sound: Pause.wav",
                                               "Alert: Wendlow is now unpaused."};
    EXPECT_EQ(console.lines(), expected);
}

// The loop sleeps until the next tick is due: each step of the fake clock
// to that time releases exactly one tick, which is the real one (the status
// line of a fresh start and the tray's first state show up), and the status
// line is printed where it changes, once.
TEST_F(HeadlessUiTest, RunsTheRealTickEvery250MillisecondsAndPrintsTheStatusLineWhereItChanges) {
    std::vector<platform::clock_service::steady_time> tick_times;
    shell.show_after_each_tick([&] {
        tick_times.push_back(clock.steady_now());
        ticks_run.fetch_add(1);
    });
    const int result = run_while([&] {
        ASSERT_TRUE(await_ticks(1));
        ASSERT_TRUE(clock.await_waiting(1));
        clock.advance(std::chrono::milliseconds(100));  // not yet due: the loop sleeps on
        ASSERT_TRUE(clock.await_waiting(1));
        EXPECT_EQ(ticks_run.load(), 1u);
        settings().set_status("No connection to the service", true);
        clock.advance(std::chrono::milliseconds(150));
        ASSERT_TRUE(await_ticks(2));
        ASSERT_TRUE(next_tick());
        shell.quit();
    });
    EXPECT_EQ(result, 0);
    ASSERT_EQ(tick_times.size(), 3u);
    EXPECT_EQ(tick_times[1] - tick_times[0], std::chrono::milliseconds(250));
    EXPECT_EQ(tick_times[2] - tick_times[1], std::chrono::milliseconds(250));
    std::size_t status_lines = 0;
    for (const std::string& line : console.lines()) status_lines += line == "Status: No connection to the service";
    EXPECT_EQ(status_lines, 1u);
    EXPECT_TRUE(printed("Tray: error (see the status line)"));
    EXPECT_TRUE(printed("Status: This computer has not yet been activated.  Enter your activation information and "
                        "click Activate."));
}

// No polling: the loop asleep until its next tick wakes for a stop request
// at once, with the clock standing still.
TEST_F(HeadlessUiTest, AStopRequestWakesTheSleepingLoopAtOnce) {
    const int result = run_while([&] {
        ASSERT_TRUE(await_ticks(1));
        ASSERT_TRUE(clock.await_waiting(1));
        stops.request("SIGTERM");
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(ticks_run.load(), 1u);
    EXPECT_FALSE(stops.has_wake());  // the loop gave its wake back
}

// A shell whose every tick fails.
class failing_headless_ui : public headless_ui {
public:
    bool is_troubleshooting_window_visible() override { throw std::runtime_error("window gone"); }
};

class FailingHeadlessUiTest : public headless_fixture<failing_headless_ui> {};

// The loop honours the tick's result: the eleventh failure in a row ends it
// with -1, and no failure escapes or is swallowed on the way.
TEST_F(FailingHeadlessUiTest, TheEleventhFailedTickEndsTheLoopWithMinusOne) {
    const int result = run_while([&] {
        ASSERT_TRUE(await_ticks(1));
        for (int tick = 2; tick <= 10; ++tick) ASSERT_TRUE(next_tick()) << tick;
        ASSERT_TRUE(clock.await_waiting(1));
        clock.advance(std::chrono::milliseconds(250));  // the eleventh
    });
    EXPECT_EQ(result, -1);
    EXPECT_EQ(ticks_run.load(), 10u);
    EXPECT_TRUE(logged("[ui:event_handler] Caught std::exception: window gone"));
    EXPECT_TRUE(logged("[ui:event_handler] Error count too high, stopping thread."));
}

TEST_F(HeadlessUiTest, QuitEndsTheLoopWithZero) {
    shell.quit();
    EXPECT_EQ(shell.run(), 0);
}

TEST_F(HeadlessUiTest, KeepsTheStateTheOperationsAnswerWith) {
    EXPECT_TRUE(shell.is_assistant_visible());  // signed out: shown once the UI was ready
    shell.hide_assistant_window();
    EXPECT_FALSE(shell.is_assistant_visible());
    shell.show_assistant_window();
    EXPECT_TRUE(shell.is_assistant_visible());
    shell.hide_assistant_window();
    EXPECT_FALSE(shell.is_assistant_visible());
    shell.set_tray_state(TRAY_STATE_TIMER);
    EXPECT_EQ(shell.get_tray_state(), TRAY_STATE_TIMER);
    shell.set_log_network_checked(true);
    EXPECT_TRUE(shell.is_log_network_checked());
    EXPECT_FALSE(shell.is_log_errors_checked());
    shell.set_window_title("Inbox");
    EXPECT_EQ(shell.field(6), "Inbox");
    EXPECT_FALSE(shell.show_confirm_box("Sign out?", "Wendlow"));
}

}  // namespace
}  // namespace tests
}  // namespace wl
