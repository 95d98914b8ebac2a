// The program of scripts/bench-ui-tick.sh: the UI tick (desktop_ui's
// event_handler) of the windowed shell, over the fake desktop, clock, idle
// time and console, counted only inside the ticks (callgrind starts and stops
// counting around each call). The settings are the program's defaults,
// signed in, with the debug log at its default level.
//
//     ui_tick_bench idle|support|paused|focus|schedule|page ROUNDS
//
//   idle     nothing changes
//   support  the ticks that rebuild the support text (every fourth, about once a second)
//   paused   a pause runs: nothing changes either
//   focus    a focus session runs: the tray's progress moves on every tick
//   schedule nothing changes, the logging schedule on (inside it)
//   page     the Assistant page is ready and shown, the logging schedule on
//
// Every case but "support" counts the three ticks of four that do not
// rebuild the support text.

#include <valgrind/callgrind.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "WLCore/config.h"
#include "desktop/shell/windows_ui.h"
#include "support/config_guard.h"
#include "support/fake_sign_in.h"
#include "support/fakes/fake_clock.h"
#include "support/fakes/fake_console.h"
#include "support/fakes/fake_desktop.h"
#include "support/fakes/fake_idle.h"
#include "support/fakes/fake_web_view.h"
#include "support/installed.h"
#include "support/recording_ui.h"
#include "support/time_zone_guard.h"
#include "tracking/focus_manager.h"

namespace {

using namespace wl;

constexpr std::int64_t second = 10000000;
constexpr std::int64_t quarter_second = second / 4;

bool known_mode(const std::string& mode) {
    for (const char* known : {"idle", "support", "paused", "focus", "schedule", "page"}) {
        if (mode == known) return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 || !known_mode(argv[1])) {
        std::fprintf(stderr, "usage: ui_tick_bench idle|support|paused|focus|schedule|page ROUNDS\n");
        return 2;
    }
    const std::string mode = argv[1];
    const int rounds = std::atoi(argv[2]);

    tests::time_zone_guard zone("UTC0");
    // Monday 2026-03-02 10:00:00 UTC.
    tests::installed<tests::fake_clock> clock(1772445600LL * second);
    tests::installed<tests::fake_idle> idle;
    tests::installed<tests::fake_console> console;
    tests::installed<tests::fake_desktop> desktop;
    tests::installed<tests::fake_web_view> web_view;
    tests::config_guard guard;
    config& settings = guard.settings();
    settings.set_sign_in_service(std::make_shared<tests::fake_sign_in>());
    settings.set_account_key("account-key-0123456789abcdef");
    settings.set_data_key("data-key-0123456789abcdef");
    settings.set_last_update_check(current_time());
    settings.set_url("localhost:1");
    FocusManager focus;
    FocusManager::set_test_instance(&focus);
    if (mode == "paused") settings.set_paused_until(current_time() + 3600 * second);
    if (mode == "focus") {
        FocusManager::UserGlobalState shared;
        shared.state_type = 2;
        shared.start_time_epoch = whole_seconds(current_time());
        shared.expiration = whole_seconds(current_time()) + 3 * 3600;
        focus.respondToUGS(shared);
    }
    if (mode == "page" || mode == "schedule") {
        settings.set_logging_schedule_enabled(true);
        settings.set_logging_scheduled_days(127);
        settings.set_logging_scheduled_start_hour(8 * 3600);
        settings.set_logging_scheduled_stop_hour(18 * 3600);
    }

    {
        tests::installed_ui<windows_ui> ui;
        ui.InitInstance();
        // The browser control comes up and the page loads, as the loop's
        // first passes bring about: the ticks measured are a ready UI's.
        web_view.dispatch_pending();
        desktop.pump();
        if (!ui.is_initialized()) {
            std::fprintf(stderr, "the UI did not become ready\n");
            return 1;
        }
        if (mode == "page") {
            ui.set_page_ready(true);
            ui.show_assistant_window();
        }
        // The first ticks settle what a start changes (status line, tray,
        // the pause found running); from then on the tick's own cost.
        for (int i = 0; i < 8; ++i) {
            clock.advance_ticks(quarter_second);
            ui.event_handler();
        }
        // Tick 0 built the support text; so does every fourth after it.
        int measured = 0;
        for (int i = 8; measured < rounds; ++i) {
            clock.advance_ticks(quarter_second);
            const bool builds_support_text = i % 4 == 0;
            const bool measure = mode == "support" ? builds_support_text : !builds_support_text;
            if (measure) CALLGRIND_START_INSTRUMENTATION;
            ui.event_handler();
            if (measure) {
                CALLGRIND_STOP_INSTRUMENTATION;
                ++measured;
            }
        }
        ui.finish_background_work(std::chrono::seconds(30));
    }
    FocusManager::set_test_instance(nullptr);
    std::printf("%d ticks\n", rounds);
    return 0;
}
