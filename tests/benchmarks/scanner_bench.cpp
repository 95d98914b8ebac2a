// The program of scripts/bench-scanner.sh: scanner::scan over the scripted
// window in front, the fake clock and the fake idle time, and the blocking
// question of the address readers, counted only inside the measured calls
// (callgrind starts and stops counting around each call).
//
//     scanner_bench MODE ROUNDS [ENTRIES]
//
//   same         the same window again: the record goes on
//   new          a new window at every scan: a record completes and one starts
//   idle         the user is idle beyond the threshold: nothing is recorded
//   new-session  as new, in a focus session that blocks applications, with
//                ENTRIES entries in each block list (none names the windows)
//   url-open     FocusManager::shouldBlockURL of an address that is not
//                blocked, in a session with ENTRIES entries in each list
//   url-blocked  the same for an address that is blocked
//
// The focus session's lists come from the mock web service, as the service
// would send them, before counting starts.

#include <valgrind/callgrind.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "WLCore/config.h"
#include "network/request.h"
#include "support/config_guard.h"
#include "support/fakes/fake_clock.h"
#include "support/fakes/fake_foreground_window.h"
#include "support/fakes/fake_idle.h"
#include "support/installed.h"
#include "support/mock_service.h"
#include "tracking/activities_manager.h"
#include "tracking/focus_manager.h"
#include "tracking/scanner.h"

namespace {

using namespace wl;

constexpr std::int64_t second = 10000000;
constexpr std::int64_t start_seconds = 1796378400LL;

// A running session that blocks applications, with `entries` host names in
// the block list and as many address fragments in the extended list, none of
// them the benchmark's applications or addresses but the one blocked site.
bool start_focus_session(config& settings, int entries) {
    tests::mock_service& mock = tests::mock_service::instance();
    mock.reset();
    settings.set_url(mock.host());
    settings.set_api_url(std::string());
    network::tests::set_certificate_authority_file(mock.ca_file());
    std::vector<std::string> block_list{"games.example"};
    std::vector<std::string> extended{"docs.example/private"};
    for (int index = 1; index < entries; ++index) {
        const std::string site = "site" + std::to_string(index) + ".example";
        block_list.push_back(index % 3 ? site : "www." + site);
        extended.push_back(site + "/section" + std::to_string(index));
    }
    mock.script("POST", "/api/block_list",
                tests::mock_reply::json({{"blocking_enabled", true},
                                         {"block_apps", true},
                                         {"block_list", block_list},
                                         {"extended_domain_list", extended}}));
    WLCore::Network::API::UserGlobalState running;
    running.state_type = FocusManager::state_running;
    running.start_time_epoch = start_seconds;
    running.expiration = start_seconds + 86400;
    running.block_apps_sites = true;
    FocusManager::instance().respondToUGS(running);
    FocusManager::instance().wait_for(FocusManager::operation::refresh);
    return FocusManager::instance().blockList().size() == block_list.size();
}

int block_url(const std::string& mode, int rounds) {
    const std::string address = mode == "url-blocked" ? "https://www.Games.example/play?level=3"
                                                      : "https://news.Example.org/world/2026/05/story-of-the-day?ref=home";
    std::string redirect;
    int blocked = 0;
    for (int i = 0; i < rounds; ++i) {
        CALLGRIND_START_INSTRUMENTATION;
        blocked += FocusManager::instance().shouldBlockURL(address, redirect) ? 1 : 0;
        CALLGRIND_STOP_INSTRUMENTATION;
    }
    std::printf("mode=%s rounds=%d blocked=%d\n", mode.c_str(), rounds, blocked);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> modes{"same", "new", "idle", "new-session", "url-open", "url-blocked"};
    if (argc < 3 || argc > 4 || std::find(modes.begin(), modes.end(), argv[1]) == modes.end()) {
        std::fprintf(stderr, "usage: scanner_bench same|new|idle|new-session|url-open|url-blocked ROUNDS [ENTRIES]\n");
        return 2;
    }
    const std::string mode = argv[1];
    const int rounds = std::atoi(argv[2]);
    const int entries = argc == 4 ? std::atoi(argv[3]) : 10;

    tests::installed<tests::fake_clock> clock(start_seconds * second);
    tests::config_guard guard;
    config& settings = guard.settings();
    settings.set_account_key("account-key");
    settings.set_data_key("data-key");
    if (mode == "new-session" || mode.compare(0, 4, "url-") == 0) {
        if (!start_focus_session(settings, entries)) {
            std::fprintf(stderr, "scanner_bench: the focus session's lists did not arrive\n");
            return 1;
        }
    }
    if (mode.compare(0, 4, "url-") == 0) return block_url(mode, rounds);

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

    const bool switching = mode == "new" || mode == "new-session";
    for (int i = 0; i < rounds; ++i) {
        clock.advance_seconds(1);
        if (switching) {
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
    std::printf("mode=%s rounds=%d entries=%d record_open=%d rows=%zu\n", mode.c_str(), rounds, entries,
                scanning.state().record_open() ? 1 : 0, manager->pending_rows());
    return 0;
}
