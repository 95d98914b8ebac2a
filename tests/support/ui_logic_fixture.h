#pragma once
// The world of a UI-logic test: the fake clock on a Monday at 08:00 UTC (the
// process in the zone "UTC0"), a user at the keyboard (fake idle time), the
// console and the system's stop requests of the test's own, a
// settings object that makes no call out of the machine (no automatic
// update check; the web host a closed loopback port), a focus manager of the
// test's own, and a shell over the real UI logic as ui::instance(), whose UI
// is ready (the Assistant window's first readiness has happened).
//
//     class TickTest : public wl::tests::ui_logic_test<wl::tests::recording_shell> {};
//     TEST_F(TickTest, ...) { sign_in(); ticks(4); EXPECT_EQ(shell.calls_named(...), ...); }
//
// Time moves only when a test moves it: ticks(n) runs n ticks 250 ms apart.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>

#include "WLCore/config.h"
#include "WLCore/wl_time.h"
#include "support/config_guard.h"
#include "support/fake_sign_in.h"
#include "support/fakes/fake_clock.h"
#include "support/fakes/fake_console.h"
#include "support/fakes/fake_idle.h"
#include "support/fakes/fake_stop_requests.h"
#include "support/installed.h"
#include "support/recording_ui.h"
#include "support/time_zone_guard.h"
#include "tracking/focus_manager.h"

namespace wl {
namespace tests {

constexpr duration one_second = ticks_per_second;
constexpr duration one_minute = 60 * one_second;
constexpr duration one_hour = 60 * one_minute;
// Monday 2026-03-02 08:00:00 UTC.
constexpr time_point monday_8am = 17724384000000000;

template <class Shell>
class ui_logic_test : public ::testing::Test {
public:
    ui_logic_test() {
        FocusManager::set_test_instance(&focus);
        config& s = guard.settings();
        s.set_debug_log_level(0xffff);
        s.set_check_updates(false);
        s.set_url("localhost:1");
        s.set_api_url(std::string());
        s.set_sign_in_service(sign_in_service);
        s.save();
        shell.on_window_ready();
        if constexpr (std::is_base_of_v<recording_ui_driver, Shell>) shell.clear_records();
        console.clear();
    }
    ~ui_logic_test() override {
        shell.finish_background_work(std::chrono::seconds(30));
        FocusManager::set_test_instance(nullptr);
    }

    config& settings() { return guard.settings(); }
    bool logged(const std::string& part) const { return guard.log_text().find(part) != std::string::npos; }

    // Both keys held and confirmed by the (fake) service.
    void sign_in() {
        settings().set_account_key("account-key-0123456789abcdef");
        settings().set_data_key("data-key-0123456789abcdef");
        ASSERT_TRUE(settings().is_activated());
    }

    // One tick now; then n ticks, each 250 ms after the one before.
    int tick() { return shell.event_handler(); }
    void ticks(int count) {
        for (int i = 0; i < count; ++i) {
            clock.advance(std::chrono::milliseconds(250));
            ASSERT_EQ(tick(), 0);
        }
    }
    void advance(duration amount) { clock.advance_ticks(amount); }
    time_point now() { return current_time(); }

    // The user was last at the keyboard this many seconds ago.
    void idle_for(std::uint32_t seconds) { idle.set_idle_milliseconds(seconds * 1000); }

    // A running focus session as the service's shared state starts one
    // (state 2, or 1 from another device), from now for `length`.
    void start_session(duration length, bool is_timer = false, bool strict = false, std::int32_t state = 2) {
        FocusManager::UserGlobalState shared;
        shared.state_type = state;
        shared.start_time_epoch = whole_seconds(now());
        shared.expiration = whole_seconds(now() + length);
        shared.is_timer = is_timer;
        shared.strict_focus = strict;
        focus.respondToUGS(shared);  // without block_apps_sites: no service call
    }

    time_zone_guard zone{"UTC0"};
    installed<fake_clock> clock{monday_8am};
    installed<fake_idle> idle;
    installed<fake_console> console;
    installed<fake_stop_requests> stops;
    config_guard guard;
    std::shared_ptr<fake_sign_in> sign_in_service = std::make_shared<fake_sign_in>();
    FocusManager focus;
    installed_ui<Shell> shell;
};

}  // namespace tests
}  // namespace wl
