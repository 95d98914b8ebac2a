// The user's actions and their refusals: pausing (during a timer, a Strict
// Focus session, or where the account does not allow it), unpausing, the
// override of the logging schedule, starting and stopping sessions with the
// Strict Focus lock and its exceptions, Strict Focus itself, quitting, the
// ui_state snapshot and the menu's usage-event names.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "WLCore/strings.h"
#include "desktop/ui/desktop_ui.h"
#include "support/recording_shell.h"
#include "support/ui_logic_fixture.h"
#include "tracking/daemon.h"

namespace wl {
namespace tests {
namespace {

constexpr std::int32_t eight = 8 * 3600;
constexpr std::int32_t nine = 9 * 3600;
constexpr std::int32_t five_pm = 17 * 3600;
constexpr std::int32_t monday_to_friday = 62;
const std::string strict_refusal_start = "Strict Focus is on. You can ";

class ActionsTest : public ui_logic_test<recording_shell> {
public:
    std::vector<std::string> alerts() {
        std::vector<std::string> texts;
        while (auto text = shell.pop_alert_message()) texts.push_back(*text);
        return texts;
    }
    // Signed in, a Strict Focus session of 25 minutes running.
    void locked_session() {
        sign_in();
        settings().set_strict_focus(true);
        start_session(25 * one_minute);
        ASSERT_TRUE(shell.make_ui_state().locked());
    }
    void office_hours(std::int32_t start = nine, std::int32_t stop = five_pm, std::int32_t days = 127) {
        settings().set_logging_schedule_enabled(true);
        settings().set_logging_scheduled_days(days);
        settings().set_logging_scheduled_start_hour(start);
        settings().set_logging_scheduled_stop_hour(stop);
    }
};

struct pause_refusal_case {
    const char* name;
    void (*setup)(ActionsTest&);
    std::string alert;
};

TEST_F(ActionsTest, APauseIsRefusedDuringATimerAStrictSessionOrWhenTheAccountForbidsIt) {
    const std::vector<pause_refusal_case> cases = {
        {"a timer runs", [](ActionsTest& t) { t.start_session(one_hour, true); },
         "You can pause Wendlow after you stop this timer."},
        {"a focus session runs", [](ActionsTest& t) { t.start_session(25 * one_minute); },
         "You can pause Wendlow after you stop this Focus Session."},
        {"Strict Focus locks the session", [](ActionsTest& t) { t.locked_session(); },
         "Strict Focus is on. You can pause Wendlow when this Focus Session ends."},
        {"pausing is not allowed", [](ActionsTest& t) { t.settings().set_pausing_allowed(false); },
         "Pausing Wendlow is turned off for your account."},
    };
    for (const pause_refusal_case& one : cases) {
        one.setup(*this);
        const time_point paused_until = settings().get_paused_until();
        shell.on_start_pause(15);
        shell.on_start_pause_until_tomorrow();
        EXPECT_EQ(settings().get_paused_until(), paused_until) << one.name;
        EXPECT_EQ(alerts(), std::vector<std::string>(2, one.alert)) << one.name;
        FocusManager::UserGlobalState none;
        focus.respondToUGS(none);
        settings().set_pausing_allowed(true);
        settings().set_strict_focus(false);
    }
}

TEST_F(ActionsTest, PausingSetsTheEndSavesAndPlaysThePauseSound) {
    settings().set_ui_sounds_on(true);
    shell.on_start_pause(15);
    EXPECT_EQ(settings().get_paused_until(), now() + 15 * one_minute);
    EXPECT_NE(config_guard::read_file(guard.settings_file()).find(time_to_simple_string(now() + 15 * one_minute)),
              std::string::npos);
    shell.on_start_pause_until_tomorrow();
    EXPECT_EQ(settings().get_paused_until(), midnight());
    EXPECT_EQ(shell.calls_named("play_alert_sound"), (std::vector<std::string>{"Pause.wav", "Pause.wav"}));
    EXPECT_TRUE(logged("[ui:on_start_pause] Pausing Wendlow for 15 minutes"));
    EXPECT_TRUE(logged("[ui:on_start_pause_until_tomorrow] Pausing Wendlow until tomorrow"));
    const ui_state state = shell.make_ui_state();
    EXPECT_TRUE(state.paused);
    EXPECT_TRUE(state.paused_until_tomorrow);
    EXPECT_EQ(state.pause_seconds_left, 16 * 3600);
}

TEST_F(ActionsTest, UnpausingARunningPausePlaysItsSoundAndSilencesTheNextTicksNotice) {
    settings().set_ui_sounds_on(true);
    shell.on_start_pause(15);
    ticks(1);
    shell.clear_records();
    shell.on_end_pause();
    EXPECT_EQ(settings().get_paused_until(), now() - one_second);
    EXPECT_EQ(shell.calls_named("play_alert_sound"), std::vector<std::string>{"Unpause.wav"});
    ticks(3);
    EXPECT_TRUE(shell.calls_named("ux_display_alert_message").empty());

    // With no pause running it only moves the end to a second ago.
    shell.clear_records();
    advance(one_hour);
    shell.on_end_pause();
    EXPECT_EQ(settings().get_paused_until(), now() - one_second);
    EXPECT_TRUE(shell.calls_named("play_alert_sound").empty());
}

struct override_case {
    const char* name;
    time_point at;            // when the user starts it
    std::int32_t days;        // the schedule's days
    time_point until;         // expected end
};

TEST_F(ActionsTest, AnOverrideLastsUntilTheScheduleStartsAgainAndNeverMoreThanADay) {
    // 2026-03-02 is a Monday; the schedule runs 08:00 to 17:00.
    const time_point monday_20h = monday_8am + 12 * one_hour;
    const time_point friday_20h = monday_20h + 4 * 24 * one_hour;
    const std::vector<override_case> cases = {
        {"Monday evening", monday_20h, monday_to_friday, monday_8am + 24 * one_hour},
        {"Friday evening, two days off ahead", friday_20h, monday_to_friday, friday_20h + 24 * one_hour},
    };
    for (const override_case& one : cases) {
        office_hours(eight, five_pm, one.days);
        clock.set_wall_ticks(one.at);
        shell.on_start_logging_schedule_override();
        EXPECT_EQ(settings().get_logging_schedule_override_until(), one.until) << one.name;
        EXPECT_TRUE(logged("Logging through scheduled downtime until " + time_to_simple_string(one.until))) << one.name;
        shell.on_end_logging_schedule_override();
        EXPECT_EQ(settings().get_logging_schedule_override_until(), one.at - one_second) << one.name;
    }
}

TEST_F(ActionsTest, AnOverrideInsideTheScheduleChangesNothingAndResendsTheLoggingState) {
    shell.set_page_ready(true);
    ticks(4);  // the page has its logging state
    shell.clear_records();
    const time_point before = settings().get_logging_schedule_override_until();
    shell.on_start_logging_schedule_override();  // no schedule: always inside it
    EXPECT_EQ(settings().get_logging_schedule_override_until(), before);
    EXPECT_TRUE(logged("[ui:on_start_logging_schedule_override] Not in scheduled downtime, ignoring."));
    ticks(3);
    std::size_t sent = 0;
    for (const std::string& script : shell.scripts()) sent += script.rfind("WLX.client.setLoggingState(", 0) == 0;
    EXPECT_EQ(sent, 1u);
}

struct stop_case {
    const char* name;
    std::function<void(ActionsTest&)> setup;
    bool refused;
};

// A Strict Focus session cannot be stopped during the schedule; it can in
// its last 10 seconds, during the first 5 minutes after the schedule's stop
// (when this run saw that stop), and a timer or an unlocked session always.
TEST_F(ActionsTest, StoppingAStrictSessionIsRefusedExceptWhereItWouldEndAnyway) {
    // 07:00 to 08:01: the fixture's 08:00 lies inside, 08:01 is the stop.
    const auto short_morning = [](ActionsTest& t) {
        t.office_hours(7 * 3600, 8 * 3600 + 60);
        t.ticks(1);  // inside: the stop is seen
    };
    const std::vector<stop_case> cases = {
        {"inside the schedule", [](ActionsTest&) {}, true},
        {"in its last 10 seconds", [](ActionsTest& t) { t.advance(25 * one_minute - 10 * one_second); }, false},
        {"11 seconds before its end", [](ActionsTest& t) { t.advance(25 * one_minute - 11 * one_second); }, true},
        {"4 minutes after the schedule stopped",
         [short_morning](ActionsTest& t) {
             short_morning(t);
             t.clock.set_wall_ticks(monday_8am + 5 * one_minute);
         },
         false},
        {"6 minutes after the schedule stopped",
         [short_morning](ActionsTest& t) {
             short_morning(t);
             t.clock.set_wall_ticks(monday_8am + 7 * one_minute);
         },
         true},
    };
    for (const stop_case& one : cases) {
        settings().set_logging_schedule_enabled(false);
        clock.set_wall_ticks(monday_8am);
        locked_session();
        one.setup(*this);
        shell.on_stop_focus_session();
        EXPECT_EQ(focus.state() == FocusManager::state_running, one.refused) << one.name;
        const std::vector<std::string> texts = alerts();
        EXPECT_EQ(!texts.empty() && texts.back() == strict_refusal_start + "stop it when this Focus Session ends.",
                  one.refused)
            << one.name;
        FocusManager::UserGlobalState none;
        focus.respondToUGS(none);
    }
    focus.wait_for(FocusManager::operation::stop);
}

TEST_F(ActionsTest, WithoutAStopSeenInThisRunDowntimeStillLocks) {
    sign_in();
    settings().set_strict_focus(true);
    office_hours(nine, five_pm, 127);  // 08:00 is before the schedule: downtime, no stop seen
    start_session(25 * one_minute);
    EXPECT_TRUE(shell.is_strict_focus_locked());
    settings().set_logging_schedule_override_until(now() + one_hour);
    EXPECT_TRUE(shell.is_strict_focus_locked());  // an override counts as the schedule
}

TEST_F(ActionsTest, StrictFocusTurnsOnAlwaysAndOffOnlyWhenNoSessionIsLocked) {
    auto parts = daemon::make_parts(settings());
    auto engine = std::make_shared<daemon>(settings(), std::move(parts));
    shell.attach_daemon(engine);
    sign_in();
    shell.set_strict_focus(true);
    EXPECT_TRUE(settings().get_strict_focus());
    EXPECT_EQ(settings().get_strict_focus_upload(), 1);  // the pulling thread uploads it

    start_session(25 * one_minute);
    shell.set_strict_focus(false);
    EXPECT_TRUE(settings().get_strict_focus());
    EXPECT_EQ(alerts(), std::vector<std::string>{strict_refusal_start + "turn off Strict Focus when this Focus Session ends."});

    FocusManager::UserGlobalState none;
    focus.respondToUGS(none);
    shell.set_strict_focus(false);
    EXPECT_FALSE(settings().get_strict_focus());
    EXPECT_EQ(settings().get_strict_focus_upload(), 0);
    ticks(8);
    std::vector<std::string> sent;
    for (const std::string& script : shell.scripts()) {
        if (script.rfind("if (WLX.client.setStrictFocus)", 0) == 0) sent.push_back(script);
    }
    const std::string on = "if (WLX.client.setStrictFocus) { WLX.client.setStrictFocus(true); }";
    const std::string off = "if (WLX.client.setStrictFocus) { WLX.client.setStrictFocus(false); }";
    EXPECT_EQ(sent, (std::vector<std::string>{on, on, off}));  // the refused change gets the true setting back
    shell.attach_daemon(nullptr);
    engine->stop();
}

TEST_F(ActionsTest, QuittingAndSigningOutAreRefusedWhileStrictFocusLocksTheSession) {
    locked_session();
    shell.on_quit();
    shell.on_sign_out();
    EXPECT_TRUE(shell.calls_named("quit").empty());
    EXPECT_TRUE(shell.calls_named("hide_assistant_window").empty());
    EXPECT_EQ(alerts(), (std::vector<std::string>{strict_refusal_start + "quit Wendlow when this Focus Session ends.",
                                                  strict_refusal_start + "log out when this Focus Session ends."}));
    EXPECT_FALSE(settings().get_account_key().empty());
    EXPECT_TRUE(logged("[ui::on_strict_focus_refused] Refused while Strict Focus is locked: quit Wendlow"));

    // A timer never locks.
    FocusManager::UserGlobalState none;
    focus.respondToUGS(none);
    start_session(one_hour, true, true);
    shell.on_quit();
    EXPECT_EQ(shell.calls_named("quit").size(), 1u);
}

TEST_F(ActionsTest, SessionsAndTimersStartLocallyAtOnce) {
    shell.on_start_focus_session(15);
    EXPECT_EQ(focus.state(), FocusManager::state_running);
    EXPECT_FALSE(focus.is_timer());
    EXPECT_EQ(focus.endTime().value_or(0), now() + 15 * one_minute);
    focus.wait_for(FocusManager::operation::start);

    shell.on_start_timer();
    EXPECT_TRUE(focus.is_timer());
    EXPECT_EQ(focus.endTime().value_or(0), now() + 24 * one_hour);
    focus.wait_for(FocusManager::operation::start);

    shell.open_custom_focus_session();
    ticks(1);
    EXPECT_EQ(shell.calls_named("show_assistant_window").size(), 1u);
}

TEST_F(ActionsTest, StoppingFromTheTrayPlaysTheEndSoundAndTellsThePage) {
    settings().set_ui_sounds_on(true);
    start_session(25 * one_minute);
    ticks(1);
    shell.on_stop_focus_session();
    EXPECT_EQ(focus.state(), FocusManager::state_none);
    EXPECT_EQ(shell.calls_named("play_alert_sound"), std::vector<std::string>{"End_Of_Session_Report.wav"});
    ticks(4);
    std::size_t swaps = 0;
    for (const std::string& script : shell.scripts()) swaps += script == "WLX.client.swapFocus(false);";
    EXPECT_EQ(swaps, 1u);
    focus.wait_for(FocusManager::operation::stop);
}

TEST_F(ActionsTest, TheSnapshotTellsWhatTheMenuAndTheRefusalsDecideOn) {
    EXPECT_FALSE(shell.make_ui_state().signed_in);
    sign_in();
    office_hours();  // 08:00: before the schedule
    start_session(one_hour, true, true);
    advance(90 * one_second);
    const ui_state state = shell.make_ui_state();
    EXPECT_TRUE(state.signed_in);
    EXPECT_TRUE(state.session_running);
    EXPECT_TRUE(state.timer_running);
    EXPECT_TRUE(state.strict_session);
    EXPECT_FALSE(state.locked());
    EXPECT_TRUE(state.outside_logging_hours);
    EXPECT_FALSE(state.paused);
    EXPECT_EQ(state.pause_seconds_left, 0);
    EXPECT_EQ(state.seconds_elapsed, 90);
    EXPECT_EQ(state.seconds_remaining, 3600 - 90);

    settings().set_paused_until(midnight() + 59 * one_second);
    EXPECT_TRUE(shell.make_ui_state().paused_until_tomorrow);
    settings().set_paused_until(midnight() - 60 * one_second);
    EXPECT_FALSE(shell.make_ui_state().paused_until_tomorrow);
}

TEST(MenuItemTest, UsageEventsNameTheMenuItems) {
    EXPECT_EQ(menu_item_text(MENU_GO_TO_DASHBOARD), "go_to_dashboard");
    EXPECT_EQ(menu_item_text(MENU_STRICT_FOCUS), "strict_focus");
    EXPECT_EQ(menu_item_text(MENU_CHECK_FOR_UPDATES), "check_for_updates");
    EXPECT_EQ(menu_item_text(13), "unknown");
    EXPECT_EQ(menu_item_text(-1), "unknown");
}

TEST(AlertSoundTest, TheFirstFragmentTheTextHoldsGivesTheSound) {
    config_guard guard;
    guard.settings().set_ui_sounds_on(true);
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Your Focus Work goal today is 3 hours", "Morning_Forecast.wav"},
        {"How was your day?", "End_Of_Day_Report.wav"},
        {"Time to refocus! You hit your goal", "Distracted.wav"},  // the first row wins
        {"You have a meeting at 10:00", "Meeting_Soon.wav"},
        {"Focus session started.", "Focus_Session_Start.wav"},
        {"Focus session ended.", "End_Of_Session_Report.wav"},
        {"You're in a Focus Zone!", "Focus_Zone.wav"},
        {"Wendlow is now unpaused.", "Unpause.wav"},
        {"Wendlow will now pause until tomorrow.", "Pause.wav"},
        {"focus session started", "Balance_Alert.wav"},  // case matters
        {"Timer started.", "Balance_Alert.wav"},
    };
    for (const auto& one : cases) EXPECT_EQ(alert_sound_for(one.first), one.second) << one.first;
    guard.settings().set_ui_sounds_on(false);
    EXPECT_EQ(alert_sound_for("Focus session started."), "");
}

}  // namespace
}  // namespace tests
}  // namespace wl
