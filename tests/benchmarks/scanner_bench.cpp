// The program of scripts/bench-scanner.sh: scanner::scan over the scripted
// window in front, the fake clock and the fake idle time, counted only
// inside the scans (callgrind starts and stops counting around each call).
//
//     scanner_bench same|new|idle ROUNDS
//
//   same  the same window again: the record goes on
//   new   a new window at every scan: a record completes and one starts
//   idle  the user is idle beyond the threshold: nothing is recorded

#include <valgrind/callgrind.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "WLCore/config.h"
#include "support/config_guard.h"
#include "support/fakes/fake_clock.h"
#include "support/fakes/fake_foreground_window.h"
#include "support/fakes/fake_idle.h"
#include "support/installed.h"
#include "tracking/activities_manager.h"
#include "tracking/scanner.h"

namespace {

using namespace wl;

constexpr std::int64_t second = 10000000;

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 || (std::strcmp(argv[1], "same") != 0 && std::strcmp(argv[1], "new") != 0 &&
                      std::strcmp(argv[1], "idle") != 0)) {
        std::fprintf(stderr, "usage: scanner_bench same|new|idle ROUNDS\n");
        return 2;
    }
    const std::string mode = argv[1];
    const int rounds = std::atoi(argv[2]);

    tests::installed<tests::fake_clock> clock(1796378400LL * second);
    tests::config_guard guard;
    config& settings = guard.settings();
    settings.set_account_key("account-key");
    settings.set_data_key("data-key");
    tests::installed<tests::fake_idle> idle;
    tests::installed<tests::fake_foreground_window> front;
    front.set_user_name("ann");
    front.set_computer_name("DESK-1");

    auto manager = std::make_shared<activities_manager>();
    scanner scanning(manager);

    const tests::scripted_sample editor{4242, "code.exe", "C:/Programs/code.exe", "scanner.cpp - wendlow - Visual Studio Code",
                                        "1.96.2.0"};
    const tests::scripted_sample other{4343, "slack.exe", "C:/Programs/slack.exe", "general | Team - Slack", "4.41.0.0"};
    front.push_sample(editor);
    // The first scans start a record and let it run.
    for (int i = 0; i < 3; ++i) {
        clock.advance_seconds(1);
        scanning.scan();
    }
    if (mode == "idle") idle.set_idle_milliseconds(600000);

    for (int i = 0; i < rounds; ++i) {
        clock.advance_seconds(1);
        if (mode == "new") {
            front.clear_samples();
            front.push_sample(i % 2 ? editor : other);
        }
        CALLGRIND_START_INSTRUMENTATION;
        scanning.scan();
        CALLGRIND_STOP_INSTRUMENTATION;
        // Rows stay in memory; keep the logger from writing a file mid-run.
        if (manager->pending_rows() > 1000) {
            std::lock_guard<std::mutex> lock(manager->mutex);
            manager->current_log.clear();
        }
    }
    std::printf("mode=%s rounds=%d record_open=%d rows=%zu\n", mode.c_str(), rounds,
                scanning.state().record_open() ? 1 : 0, manager->pending_rows());
    return 0;
}
