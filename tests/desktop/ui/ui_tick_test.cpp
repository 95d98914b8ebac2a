// The UI tick as whole tick sequences on the fake clock: the tray state and
// the order of its rules, the status line, the expiry of pauses and
// overrides at their boundaries, the Assistant when the schedule stops
// logging, focus-session notices and natural ends, the page's timer and
// logging state, the offline-time prompt, alerts, one event per tick, the
// failure counter, and a simulated day.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <mutex>
#include <condition_variable>
#include <atomic>
#include <stdexcept>
#include <string>
#include <vector>

#include "WLCore/strings.h"
#include "desktop/ui/desktop_ui.h"
#include "support/recording_shell.h"
#include "support/ui_logic_fixture.h"

namespace wl {
namespace tests {
namespace {

constexpr std::int32_t nine = 9 * 3600;
constexpr std::int32_t five_pm = 17 * 3600;
constexpr std::int32_t every_day = 127;
constexpr std::int32_t monday_to_friday = 62;

// Wall ticks of a time of day on the fixture's Monday (UTC).
time_point monday_at(int hour, int minute = 0, int second = 0) {
    return monday_8am + (hour - 8) * one_hour + minute * one_minute + second * one_second;
}

std::vector<std::string> without_repeats(const std::vector<std::string>& values) {
    std::vector<std::string> kept;
    for (const std::string& value : values) {
        if (kept.empty() || kept.back() != value) kept.push_back(value);
    }
    return kept;
}

std::vector<std::string> starting_with(const std::vector<std::string>& values, const std::string& start) {
    std::vector<std::string> kept;
    for (const std::string& value : values) {
        if (value.compare(0, start.size(), start) == 0) kept.push_back(value);
    }
    return kept;
}

std::string state_text(std::int32_t state) { return std::to_string(state); }

class TickTest : public ui_logic_test<recording_shell> {
public:
    // Nothing running, logging on, no error: the plain state the table
    // cases start from.
    void plain_world() {
        FocusManager::UserGlobalState none;
        focus.respondToUGS(none);
        settings().set_logging_enabled(true);
        settings().set_paused_until(now() - 2 * 24 * one_hour);
        settings().set_logging_schedule_override_until(now() - 2 * 24 * one_hour);
        settings().set_logging_schedule_enabled(false);
        settings().set_status("Connected", false);
        settings().set_feed_updated(false);
        idle_for(0);
    }

    void office_hours(std::int32_t days = every_day) {
        settings().set_logging_schedule_enabled(true);
        settings().set_logging_scheduled_days(days);
        settings().set_logging_scheduled_start_hour(nine);
        settings().set_logging_scheduled_stop_hour(five_pm);
    }

    std::vector<std::string> data_status_scripts() { return starting_with(shell.scripts(), "WLX.client.dataStatus("); }

    bool popped_kind(std::int32_t kind) {
        for (const ui_event& event : shell.popped_events()) {
            if (event.kind == kind) return true;
        }
        return false;
    }
};

struct tray_case {
    const char* name;
    void (*setup)(TickTest&, config&);
    std::int32_t expected;
};

TEST_F(TickTest, TheTrayShowsTheFirstRuleThatHolds) {
    const std::vector<tray_case> cases = {
        {"logging off beats a timer and an error",
         [](TickTest& t, config& s) {
             s.set_logging_enabled(false);
             t.start_session(one_hour, true);
             s.set_status("No connection", true);
         },
         TRAY_STATE_NOT_LOGGING},
        {"a pause beats an error",
         [](TickTest& t, config& s) {
             s.set_paused_until(t.now() + one_hour);
             s.set_status("No connection", true);
         },
         TRAY_STATE_NOT_LOGGING},
        {"outside the logging schedule", [](TickTest& t, config&) { t.office_hours(); }, TRAY_STATE_NOT_LOGGING},
        {"outside the schedule with an override",
         [](TickTest& t, config& s) {
             t.office_hours();
             s.set_logging_schedule_override_until(t.now() + one_hour);
         },
         TRAY_STATE_NORMAL},
        {"a timer beats an error",
         [](TickTest& t, config& s) {
             t.start_session(one_hour, true);
             s.set_status("No connection", true);
         },
         TRAY_STATE_TIMER},
        {"a focus session", [](TickTest& t, config&) { t.start_session(25 * one_minute); }, TRAY_STATE_FOCUS_PROGRESS},
        {"another device's session beats an error",
         [](TickTest& t, config& s) {
             t.start_session(25 * one_minute, false, false, 1);
             s.set_status("No connection", true);
         },
         TRAY_STATE_FOCUS},
        {"an error beats feed news",
         [](TickTest&, config& s) {
             s.set_status("No connection", true);
             s.set_feed_updated(true);
         },
         TRAY_STATE_ERROR},
        {"feed news", [](TickTest&, config& s) { s.set_feed_updated(true); }, TRAY_STATE_FEED_UPDATED},
        {"nothing at all", [](TickTest&, config&) {}, TRAY_STATE_NORMAL},
    };
    for (const tray_case& one : cases) {
        plain_world();
        one.setup(*this, settings());
        ticks(1);
        EXPECT_EQ(shell.get_tray_state(), one.expected) << one.name;
    }
}

TEST_F(TickTest, TheTrayIsSetOnlyOnChangeExceptWhileASessionRuns) {
    settings().set_status("Connected", false);
    ticks(3);
    EXPECT_TRUE(shell.calls_named("set_tray_state").empty());
    settings().set_status("No connection", true);
    ticks(3);
    EXPECT_EQ(shell.calls_named("set_tray_state"), std::vector<std::string>{state_text(TRAY_STATE_ERROR)});

    shell.clear_records();
    start_session(25 * one_minute);
    ticks(3);  // the progress moves on: every tick
    EXPECT_EQ(shell.calls_named("set_tray_state"), std::vector<std::string>(3, state_text(TRAY_STATE_FOCUS_PROGRESS)));
}

TEST_F(TickTest, TheStatusLineTextsReachThePageOnceEachAsJsonStrings) {
    ticks(2);
    sign_in();
    settings().set_status("", false);
    ticks(2);
    settings().set_paused_until(now() + 10 * one_minute);
    ticks(2);
    settings().set_paused_until(now() - one_second);
    ticks(2);
    settings().set_logging_enabled(false);
    ticks(2);
    settings().set_logging_enabled(true);
    // Text from a server's error: quotes, a back-slash and a broken byte.
    settings().set_status("Server said \"no\" \\ \xff", true);
    ticks(3);
    const std::vector<std::string> expected = {
        "WLX.client.dataStatus(\"" + get_string("status_message_activation_incomplete") + "\");",
        "WLX.client.dataStatus(\"" + get_string("status_message_activation_success") + "\");",
        "WLX.client.dataStatus(\"" + get_string("status_message_is_paused") + "\");",
        "WLX.client.dataStatus(\"" + get_string("status_message_was_paused") + "\");",
        "WLX.client.dataStatus(\"" + get_string("status_message_disabled_by_admin") + "\");",
        "WLX.client.dataStatus(\"Server said \\\"no\\\" \\\\ \xEF\xBF\xBD\");",
    };
    EXPECT_EQ(data_status_scripts(), expected);
    EXPECT_EQ(settings().get_status_error(), 1u);  // a text from elsewhere keeps its flag
}

// A sign-in check that stands for a service that does not answer: each
// check blocks until the test lets it go (at most a second), and counts the
// thread it ran on.
class stalled_sign_in : public config::sign_in_service {
public:
    result activate_enterprise(const std::string&) override { return answer(); }
    result activate_silent() override { return answer(); }
    void let_go() {
        std::lock_guard<std::mutex> lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }
    int checks() const { return checks_.load(); }
    // Waits (at most 10 s of real time) until `count` checks have begun.
    bool begun(int count) {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return checks_.load() >= count; });
    }
    int checks_on(std::thread::id thread) {
        std::lock_guard<std::mutex> lock(mutex_);
        return static_cast<int>(std::count(threads_.begin(), threads_.end(), thread));
    }

private:
    result answer() {
        std::unique_lock<std::mutex> lock(mutex_);
        threads_.push_back(std::this_thread::get_id());
        ++checks_;
        changed_.notify_all();
        // Bounded, so a UI thread that asks itself fails the test instead of
        // hanging it.
        changed_.wait_for(lock, std::chrono::seconds(1), [this] { return released_; });
        result reply;
        reply.kind = outcome::failed;
        reply.message = "offline";
        return reply;
    }
    std::mutex mutex_;
    std::condition_variable changed_;
    bool released_ = false;
    std::vector<std::thread::id> threads_;
    std::atomic<int> checks_{0};
};

TEST_F(TickTest, AnUnconfirmedSignInIsCheckedOffTheUiThreadAtMostOnceAMinute) {
    auto stalled = std::make_shared<stalled_sign_in>();
    settings().set_sign_in_service(stalled);
    settings().set_account_key("account-key-0123456789abcdef");
    settings().set_data_key("data-key-0123456789abcdef");
    settings().set_status("", false);

    ticks(8);  // two seconds of ticks while the service does not answer
    ASSERT_TRUE(stalled->begun(1));
    EXPECT_EQ(stalled->checks_on(std::this_thread::get_id()), 0) << "the UI thread asked the service itself";
    EXPECT_EQ(settings().get_status_text(), get_string("status_message_activation_incomplete"));
    EXPECT_FALSE(shell.make_ui_state().signed_in);

    stalled->let_go();
    ASSERT_TRUE(shell.finish_background_work(std::chrono::seconds(10)));
    advance(30 * one_second);
    ticks(4);
    EXPECT_EQ(stalled->checks(), 1) << "checked again within the minute";
    advance(31 * one_second);
    ticks(1);
    ASSERT_TRUE(stalled->begun(2));
    stalled->let_go();
    ASSERT_TRUE(shell.finish_background_work(std::chrono::seconds(10)));
    settings().set_sign_in_service(nullptr);
}

struct expiry_case {
    const char* name;
    duration paused_before_now;    // paused_until = now - this
    duration override_before_now;  // override_until = now - this
    bool pause_moved;
    bool override_moved;
};

// Within a day after its end a pause or an override is moved to exactly a
// day back; a day or more after it, or a pause ahead, is left; an override
// more than a day ahead cannot be real and is ended.
TEST_F(TickTest, PausesAndOverridesExpireAtTheirBoundaries) {
    const duration day = 24 * one_hour;
    const std::vector<expiry_case> cases = {
        {"ended an hour ago", one_hour, one_hour, true, true},
        {"ended a day less one tick ago", day - 1, day - 1, true, true},
        {"ended exactly a day ago", day, day, false, false},
        {"ended 25 hours ago", day + one_hour, day + one_hour, false, false},
        {"an hour ahead", -one_hour, -one_hour, false, false},
        {"exactly a day ahead", -day, -day, false, false},
        {"25 hours ahead", -(day + one_hour), -(day + one_hour), false, true},
    };
    for (const expiry_case& one : cases) {
        guard.clear_log();
        const time_point at = now();
        settings().set_paused_until(at - one.paused_before_now);
        settings().set_logging_schedule_override_until(at - one.override_before_now);
        ASSERT_EQ(tick(), 0);
        EXPECT_EQ(settings().get_paused_until(), one.pause_moved ? at - day : at - one.paused_before_now) << one.name;
        EXPECT_EQ(settings().get_logging_schedule_override_until(),
                  one.override_moved ? at - day : at - one.override_before_now)
            << one.name;
        EXPECT_EQ(logged("[ui:expire_logging_schedule_override] Override was more than 24 hours out, ending it"),
                  one.override_before_now < -day)
            << one.name;
        if (one.pause_moved) {
            EXPECT_NE(config_guard::read_file(guard.settings_file()).find(time_to_simple_string(at - day)),
                      std::string::npos)
                << one.name;
        }
        advance(one_hour);
    }
}

TEST_F(TickTest, APauseThatEndsIsAnnouncedOnTheTickThatExpiresItUnlessTheUserEndedIt) {
    settings().set_paused_until(now() + one_minute);
    ticks(1);
    advance(one_minute);
    ASSERT_EQ(tick(), 0);
    EXPECT_EQ(settings().get_paused_until(), now() - 24 * one_hour);
    ticks(2);
    EXPECT_EQ(shell.calls_named("ux_display_alert_message"), std::vector<std::string>{get_string("alert_message_pause_ended")});
    EXPECT_EQ(starting_with(shell.scripts(), "WLX.client.swapPause").size(), 1u);

    shell.clear_records();
    settings().set_paused_until(now() + one_minute);
    ticks(1);
    shell.on_end_pause();
    ticks(3);
    EXPECT_TRUE(shell.calls_named("ux_display_alert_message").empty());
    EXPECT_EQ(starting_with(shell.scripts(), "WLX.client.swapPause").size(), 1u);  // the page is told all the same
}

struct downtime_case {
    const char* name;
    time_point inside;       // the last tick inside the schedule (stop at 17:00 then)
    std::int32_t new_stop;   // the stop hour from then on (0: unchanged)
    time_point outside;      // the first tick outside
    bool shown;
};

// The first tick outside the schedule shows the Assistant when the stop
// the last tick inside saw lies 10 s after to 5 minutes before it.
TEST_F(TickTest, TheAssistantShowsWhenTheScheduleStopsLoggingWithinItsWindowOnly) {
    const std::vector<downtime_case> cases = {
        {"at the stop", monday_at(16, 59, 50), 0, monday_at(17), true},
        {"just under 5 minutes after", monday_at(16, 59, 50), 0, monday_at(17, 4, 59), true},
        {"5 minutes after", monday_at(16, 59, 50), 0, monday_at(17, 5), false},
        {"stop moved 9 s earlier", monday_at(16, 59, 40), 61191, monday_at(16, 59, 51), true},
        {"stop moved 10 s earlier", monday_at(16, 59, 40), 61190, monday_at(16, 59, 50), true},
        {"stop moved 11 s earlier", monday_at(16, 59, 40), 61189, monday_at(16, 59, 49), false},
    };
    for (const downtime_case& one : cases) {
        plain_world();
        office_hours();
        clock.set_wall_ticks(one.inside);
        ASSERT_EQ(tick(), 0);
        if (one.new_stop != 0) settings().set_logging_scheduled_stop_hour(one.new_stop);
        clock.set_wall_ticks(one.outside);
        shell.clear_records();
        guard.clear_log();
        ASSERT_EQ(tick(), 0);
        ASSERT_EQ(tick(), 0);  // the next tick outside never shows it again
        EXPECT_EQ(shell.calls_named("show_assistant_window").size(), one.shown ? 1u : 0u) << one.name;
        EXPECT_EQ(popped_kind(UI_EVENT_SHOW_ASSISTANT), one.shown) << one.name;
        EXPECT_EQ(logged("[ui:open_assistant_at_scheduled_downtime] Logging schedule stopped logging, showing the "
                         "assistant"),
                  one.shown)
            << one.name;
    }
}

TEST_F(TickTest, TheAssistantStaysHiddenAtTheScheduleStopWhenNobodyIsThereOrLoggingWasOffAnyway) {
    const std::vector<std::pair<const char*, void (*)(TickTest&, config&)>> cases = {
        {"the user is away", [](TickTest& t, config&) { t.idle_for(300); }},
        {"a pause runs", [](TickTest& t, config& s) { s.set_paused_until(t.now() + one_hour); }},
        {"an override runs", [](TickTest& t, config& s) { s.set_logging_schedule_override_until(t.now() + one_hour); }},
        {"logging is off", [](TickTest&, config& s) { s.set_logging_enabled(false); }},
    };
    for (const auto& one : cases) {
        plain_world();
        office_hours();
        clock.set_wall_ticks(monday_at(16, 59, 59));
        ASSERT_EQ(tick(), 0);
        one.second(*this, settings());
        clock.set_wall_ticks(monday_at(17));
        shell.clear_records();
        ASSERT_EQ(tick(), 0);
        EXPECT_TRUE(shell.calls_named("show_assistant_window").empty()) << one.first;
    }
}

TEST_F(TickTest, AFocusSessionIsAnnouncedAndItsNaturalEndShowsTheAssistant) {
    settings().set_ui_sounds_on(true);
    settings().set_focus_end_notify(true);
    start_session(25 * one_minute);
    const time_point end = now() + 25 * one_minute;
    ticks(1);
    EXPECT_EQ(shell.calls_named("ux_display_alert_message"), std::vector<std::string>{"Focus session started."});
    advance(25 * one_minute - one_second - 250 * 10000);
    ticks(1);
    EXPECT_EQ(focus.state(), FocusManager::state_running);  // a second left
    EXPECT_TRUE(shell.calls_named("show_assistant_window").empty());
    clock.set_wall_ticks(end);
    ASSERT_EQ(tick(), 0);
    EXPECT_EQ(focus.state(), FocusManager::state_none);  // the UI ends a session whose time is up
    EXPECT_TRUE(logged("[ui::detect_focus_session_finished] Focus Session finished"));
    EXPECT_EQ(shell.calls_named("show_assistant_window").size(), 1u);
    EXPECT_EQ(shell.calls_named("play_alert_sound"), std::vector<std::string>{"End_Of_Session_Report.wav"});
    ticks(3);
    EXPECT_EQ(starting_with(shell.scripts(), "WLX.client.swapFocus(false);").size(), 1u);
    EXPECT_EQ(starting_with(shell.scripts(), "WLX.client.focusSessionCompleted();").size(), 1u);
}

struct end_case {
    const char* name;
    duration noticed_after_end;  // the first tick after the end comes this late
    bool stopped_by_user;
    bool focus_end_notify;
    bool finished;  // "Focus Session finished"
    bool shown;
};

TEST_F(TickTest, OnlyASessionThatRanOutByItselfAndWasNoticedInTimeGetsTheEndNotice) {
    const std::vector<end_case> cases = {
        {"noticed at once", 0, false, true, true, true},
        {"noticed 299 s late", 299 * one_second, false, true, true, true},
        {"noticed 300 s late", 300 * one_second, false, true, false, false},
        {"stopped from the tray", 0, true, true, false, false},
        {"end notices off", 0, false, false, true, false},
    };
    for (const end_case& one : cases) {
        plain_world();
        settings().set_focus_end_notify(one.focus_end_notify);
        start_session(25 * one_minute);
        const time_point end = now() + 25 * one_minute;
        ticks(1);
        if (one.stopped_by_user) {
            shell.on_stop_focus_session();
        } else {
            clock.set_wall_ticks(end + one.noticed_after_end);
        }
        shell.clear_records();
        guard.clear_log();
        ticks(2);
        EXPECT_EQ(logged("Focus Session finished"), one.finished) << one.name;
        EXPECT_EQ(shell.calls_named("show_assistant_window").size(), one.shown ? 1u : 0u) << one.name;
    }
}

TEST_F(TickTest, ASessionThePageStartedMomentsAgoOnlyPlaysItsSound) {
    settings().set_ui_sounds_on(true);
    shell.note_focus_session_started_by_page();
    advance(30 * one_second);
    start_session(25 * one_minute);
    ticks(1);
    EXPECT_TRUE(shell.calls_named("ux_display_alert_message").empty());
    EXPECT_EQ(shell.calls_named("play_alert_sound"), std::vector<std::string>{"Focus_Session_Start.wav"});

    // A minute later the page's start no longer counts: a timer from the tray.
    plain_world();
    ticks(1);
    shell.clear_records();
    shell.note_focus_session_started_by_page();
    advance(61 * one_second);
    start_session(one_hour, true);
    ticks(1);
    EXPECT_EQ(shell.calls_named("ux_display_alert_message"), std::vector<std::string>{"Timer started."});
}

TEST_F(TickTest, ThePageGetsTheTimerOnlyWhileItShowsItAndOnlyWhenTheShownTimeChanges) {
    start_session(one_hour, true);
    ticks(8);
    EXPECT_TRUE(starting_with(shell.scripts(), "WLX.client.timerTick(").empty());  // no page yet
    shell.set_page_ready(true);
    shell.set_assistant_visible(true);
    ticks(8);  // two seconds
    const std::vector<std::string> sent = starting_with(shell.scripts(), "WLX.client.timerTick(");
    ASSERT_GE(sent.size(), 2u);
    ASSERT_LE(sent.size(), 3u);
    EXPECT_EQ(sent.front().find("{\"kind\":\"timer\",\"display\":\"00:00:0"), 21u) << sent.front();
    EXPECT_NE(sent.front().find("\"percentComplete\":0.0}"), std::string::npos) << sent.front();

    shell.set_assistant_visible(false);
    ticks(1);
    shell.set_assistant_visible(true);
    shell.clear_records();
    ticks(1);  // shown again: sent again though the time did not change
    EXPECT_EQ(starting_with(shell.scripts(), "WLX.client.timerTick(").size(), 1u);
}

TEST_F(TickTest, ThePageGetsTheLoggingStateWhenItChangesOrIsAskedFor) {
    shell.set_page_ready(true);
    ticks(4);
    settings().set_paused_until(now() + 15 * one_minute);
    const time_point paused_until = settings().get_paused_until();
    ticks(4);
    shell.resend_logging_state();
    ticks(2);
    const std::vector<std::string> expected = {
        "WLX.client.setLoggingState({\"state\":\"logging\",\"paused_until\":null,\"schedule_override_until\":null,"
        "\"next_schedule_start\":null,\"next_schedule_stop\":null});",
        "WLX.client.setLoggingState({\"state\":\"paused\",\"paused_until\":" + std::to_string(paused_until / 10000) +
            ",\"schedule_override_until\":null,\"next_schedule_start\":null,\"next_schedule_stop\":null});",
    };
    std::vector<std::string> sent = starting_with(shell.scripts(), "WLX.client.setLoggingState(");
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0], expected[0]);
    EXPECT_EQ(sent[1], expected[1]);
    EXPECT_EQ(sent[2], expected[1]);
}

// An absence longer than idle_time_away and shorter than 4 hours asks, once
// the user is back, about the time away since its start; a longer one
// asks nothing.
TEST_F(TickTest, TheOfflineTimePromptAsksAboutAnAbsenceOnceTheUserIsBack) {
    settings().set_offline_time_enabled(true);
    settings().set_idle_time_away(300);
    const time_point away_since = now() + 250 * 10000 - 301 * one_second;
    idle_for(301);
    ticks(1);
    advance(299 * one_second);
    idle_for(600);
    ticks(4);
    EXPECT_TRUE(shell.calls_named("show_assistant_window").empty());
    idle_for(0);
    ticks(3);
    EXPECT_EQ(starting_with(shell.scripts(), "WLX.client.openOfflineTimeWindow("),
              std::vector<std::string>{"WLX.client.openOfflineTimeWindow('" + time_to_api_string(away_since) + "');"});
    EXPECT_EQ(shell.calls_named("show_assistant_window").size(), 1u);

    shell.clear_records();
    idle_for(301);
    ticks(1);
    advance(5 * one_hour);
    idle_for(301 + 5 * 3600);
    ticks(1);
    idle_for(0);
    ticks(3);
    EXPECT_TRUE(starting_with(shell.scripts(), "WLX.client.openOfflineTimeWindow(").empty());
    EXPECT_TRUE(shell.calls_named("show_assistant_window").empty());
}

TEST_F(TickTest, NoOfflineTimePromptDuringAFocusSessionOrWhileItIsOff) {
    settings().set_idle_time_away(300);
    for (const bool in_session : {false, true}) {
        plain_world();
        settings().set_offline_time_enabled(in_session);
        if (in_session) start_session(one_hour);
        idle_for(600);
        ticks(2);
        idle_for(0);
        ticks(2);
        EXPECT_TRUE(starting_with(shell.scripts(), "WLX.client.openOfflineTimeWindow(").empty()) << in_session;
    }
}

TEST_F(TickTest, OneAlertPerTickAndOneTakenWhilePausedIsDropped) {
    for (const char* text : {"first", "second", "third"}) shell.queue_alert_message(text);
    ticks(2);
    EXPECT_EQ(shell.calls_named("ux_display_alert_message"), (std::vector<std::string>{"first", "second"}));
    EXPECT_TRUE(logged("[WLALERT] ui::display_alerts() is showing alert: \"second\" on callCount: 2"));
    settings().set_paused_until(now() + one_hour);
    ticks(1);  // "third" is taken and dropped
    settings().set_paused_until(now() - one_second);
    ticks(2);
    EXPECT_EQ(shell.calls_named("ux_display_alert_message"),
              (std::vector<std::string>{"first", "second", get_string("alert_message_pause_ended")}));
}

TEST_F(TickTest, EachTickCarriesOutOneEventInQueueOrder) {
    ui_event alert;
    alert.kind = UI_EVENT_ALERT;
    alert.url = "https://app.example/report";
    alert.alert = "Report ready";
    ui_event feed;
    feed.kind = UI_EVENT_FEED_UPDATED;
    ui_event focus_window;
    focus_window.kind = UI_EVENT_OPEN_FOCUS_SESSION;
    ui_event reload;
    reload.kind = UI_EVENT_REFRESH_ASSISTANT;
    ui_event no_script;
    no_script.kind = UI_EVENT_SEND_JS;
    for (const ui_event& event : {alert, feed, focus_window, reload, no_script}) shell.queue_event(event);

    ticks(1);
    EXPECT_EQ(shell.calls_named("ux_open_url"), std::vector<std::string>{"https://app.example/report"});
    EXPECT_EQ(shell.queued_event_count(), 5u);  // the status line's script came after them
    ticks(1);
    EXPECT_EQ(shell.calls_named("ux_display_alert_message"), std::vector<std::string>{"Report ready"});
    ticks(3);
    EXPECT_EQ(shell.calls_named("show_assistant_window").size(), 1u);
    EXPECT_EQ(shell.calls_named("reload_assistant_window").size(), 1u);
    EXPECT_TRUE(logged("[ui::event_handler] Received UI_EVENT_SEND_JS with null javaScript value."));
    ticks(3);
    EXPECT_EQ(shell.scripts(), (std::vector<std::string>{"WLX.client.dataStatus(\"" +
                                                              get_string("status_message_activation_incomplete") + "\");",
                                                          "window.WLX.client.puller(true);",
                                                          "WLX.client.openFocusSessionWindow();"}));
}

TEST_F(TickTest, TheSharedFocusStateIsAppliedAndGivenToThePageUnlessAPauseRuns) {
    ui_event shared;
    shared.kind = UI_EVENT_UGS;
    shared.ugs = WLCore::Network::API::UserGlobalState{};
    shared.ugs->state_type = 2;
    shared.ugs->start_time_epoch = whole_seconds(now());
    shared.ugs->expiration = whole_seconds(now()) + 1500;
    shared.ugs->raw_json = "{\"state_type\": 2}";

    settings().set_paused_until(now() + one_hour);
    shell.queue_event(shared);
    ticks(1);
    EXPECT_EQ(focus.state(), FocusManager::state_none);
    EXPECT_TRUE(logged("[ui::handle_ugs_event] Not starting Hushblock because Wendlow is paused."));

    settings().set_paused_until(now() - one_second);
    shell.queue_event(shared);
    ticks(4);
    EXPECT_EQ(focus.state(), FocusManager::state_running);
    EXPECT_EQ(starting_with(shell.scripts(), "WLX.client.setGlobalState( {\"state_type\": 2} )").size(), 1u);

    ui_event empty;
    empty.kind = UI_EVENT_UGS;
    shell.queue_event(empty);
    ticks(4);
    EXPECT_TRUE(logged("[ui::event_handler] Received UI_EVENT_UGS with null ugs value."));
}

TEST_F(TickTest, BeforeTheUiIsReadyTicksLeaveTheEventsWaiting) {
    recording_shell early;
    ui_event show;
    show.kind = UI_EVENT_SHOW_ASSISTANT;
    early.queue_event(show);
    early.queue_alert_message("waits");
    for (int i = 0; i < 3; ++i) EXPECT_EQ(early.event_handler(), 0);
    EXPECT_EQ(early.queued_event_count(), 1u);
    EXPECT_EQ(early.queued_alert_count(), 1u);
    EXPECT_TRUE(early.calls().empty());
    EXPECT_TRUE(logged("[ui::event_handler] UI has not been initialized, skipping UI events"));
}

// A shell whose troubleshooting window fails while `failing` is set, with
// a standard or another exception.
class flaky_shell : public recording_shell {
public:
    bool is_troubleshooting_window_visible() override {
        if (failing == 1) throw std::runtime_error("window gone");
        if (failing == 2) throw 7;
        return recording_shell::is_troubleshooting_window_visible();
    }
    int failing = 0;
};

class FailingTickTest : public ui_logic_test<flaky_shell> {};

TEST_F(FailingTickTest, ElevenFailedTicksInARowEndTheProgramTenAndAGoodOneDoNot) {
    shell.failing = 1;
    for (int i = 0; i < 10; ++i) EXPECT_EQ(tick(), 0) << i;
    shell.failing = 0;
    EXPECT_EQ(tick(), 0);  // the count starts again
    shell.failing = 2;
    for (int i = 0; i < 10; ++i) EXPECT_EQ(tick(), 0) << i;
    EXPECT_EQ(tick(), -1);
    EXPECT_TRUE(logged("[ui:event_handler] Caught std::exception: window gone"));
    EXPECT_TRUE(logged("[ui:event_handler] Caught unknown exception!"));
    EXPECT_TRUE(logged("[ui:event_handler] Error count too high, stopping thread."));
}

TEST_F(FailingTickTest, AFailedTickSkipsTheRestOfItsWorkItsEventIncluded) {
    ui_event show;
    show.kind = UI_EVENT_SHOW_ASSISTANT;
    shell.queue_event(show);
    shell.failing = 1;
    EXPECT_EQ(tick(), 0);
    EXPECT_EQ(shell.queued_event_count(), 2u);  // the status line's script joined it
    EXPECT_TRUE(shell.calls_named("set_support_info").empty());
    shell.failing = 0;
    EXPECT_EQ(tick(), 0);
    EXPECT_EQ(shell.calls_named("show_assistant_window").size(), 1u);
}

// A working day on the fake clock: logging starts with the schedule, a
// pause comes and goes, a focus session runs out, the user steps away, the
// schedule stops logging and the user logs on through the evening.
TEST_F(TickTest, ASimulatedDay) {
    settings().set_debug_log_level(0x2);
    sign_in();
    office_hours(monday_to_friday);
    settings().set_ui_sounds_on(true);
    settings().set_focus_end_notify(true);
    settings().set_offline_time_enabled(true);
    settings().set_idle_time_away(300);
    settings().set_status("Connected", false);

    // Ticks of 250 ms up to `until`, with the clock moving in whole steps of
    // `step` between the dense stretches.
    const auto run_until = [&](time_point until, duration step = one_minute) {
        while (now() + step <= until) {
            advance(step);
            ASSERT_EQ(tick(), 0);
        }
        clock.set_wall_ticks(until);
        ASSERT_EQ(tick(), 0);
        ticks(4);
    };

    run_until(monday_at(8, 30));
    EXPECT_EQ(shell.get_tray_state(), TRAY_STATE_NOT_LOGGING);  // before the schedule
    run_until(monday_at(9, 0, 1));
    EXPECT_EQ(shell.get_tray_state(), TRAY_STATE_NORMAL);

    run_until(monday_at(10));
    shell.on_start_pause(15);
    EXPECT_EQ(shell.calls_named("play_alert_sound").back(), "Pause.wav");
    run_until(monday_at(10, 10));
    EXPECT_EQ(settings().get_status_text(), get_string("status_message_is_paused"));
    run_until(monday_at(10, 16));
    EXPECT_EQ(shell.calls_named("ux_display_alert_message").back(), get_string("alert_message_pause_ended"));
    EXPECT_EQ(settings().get_status_text(), get_string("status_message_was_paused"));

    run_until(monday_at(11));
    start_session(25 * one_minute);
    run_until(monday_at(11, 1));
    EXPECT_EQ(shell.calls_named("ux_display_alert_message").back(), "Focus session started.");
    run_until(monday_at(11, 26));
    EXPECT_EQ(focus.state(), FocusManager::state_none);
    EXPECT_EQ(shell.calls_named("show_assistant_window").size(), 1u);

    run_until(monday_at(12));
    idle.set_idle_milliseconds(0);
    for (std::uint32_t minute = 1; minute <= 20; ++minute) {
        advance(one_minute);
        idle_for(minute * 60);
        ASSERT_EQ(tick(), 0);
    }
    idle_for(0);
    ticks(4);
    EXPECT_EQ(starting_with(shell.scripts(), "WLX.client.openOfflineTimeWindow(").size(), 1u);

    run_until(monday_at(16, 59, 59));
    run_until(monday_at(17, 0, 1), 250 * 10000);
    EXPECT_EQ(shell.get_tray_state(), TRAY_STATE_NOT_LOGGING);
    EXPECT_EQ(shell.calls_named("show_assistant_window").size(), 3u);  // the session's end, the absence, downtime

    run_until(monday_at(18));
    shell.on_start_logging_schedule_override();
    EXPECT_EQ(settings().get_logging_schedule_override_until(), monday_at(9) + 24 * one_hour);
    run_until(monday_at(23), 10 * one_minute);
    EXPECT_EQ(shell.get_tray_state(), TRAY_STATE_NORMAL);

    const std::vector<std::string> tray = without_repeats(shell.calls_named("set_tray_state"));
    const std::vector<std::string> expected = {
        state_text(TRAY_STATE_NOT_LOGGING), state_text(TRAY_STATE_NORMAL),         state_text(TRAY_STATE_NOT_LOGGING),
        state_text(TRAY_STATE_NORMAL),      state_text(TRAY_STATE_FOCUS_PROGRESS), state_text(TRAY_STATE_NORMAL),
        state_text(TRAY_STATE_NOT_LOGGING), state_text(TRAY_STATE_NORMAL)};
    EXPECT_EQ(tray, expected);
}

}  // namespace
}  // namespace tests
}  // namespace wl
