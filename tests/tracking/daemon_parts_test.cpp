// The daemon with the program's own parts against the mock service: the
// pulling thread runs the puller's cycle, and a run in which nothing fails
// (start, scans, a push pass, a pull cycle, an orderly stop) leaves no line
// in the log at its default level.

#include "tracking/daemon.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "WLCore/config.h"
#include "WLCore/filesystem.h"
#include "WLCore/folders.h"
#include "WLCore/wl_time.h"
#include "network/request.h"
#include "support/fake_sign_in.h"
#include "support/fakes/fake_clock.h"
#include "support/fakes/fake_console.h"
#include "support/fakes/fake_foreground_window.h"
#include "support/fakes/fake_idle.h"
#include "support/installed.h"
#include "support/network_fixture.h"
#include "support/recording_ui.h"
#include "tracking/activities_manager.h"
#include "tracking/focus_manager.h"

namespace wl {
namespace tests {
namespace {

using namespace std::chrono_literals;

constexpr duration second = ticks_per_second;

class DaemonPartsTest : public network_test {
protected:
    void SetUp() override {
        network_test::SetUp();
        settings->set_sign_in_service(sign_in);
        settings->set_scan_interval(second);
        settings->set_push_initial_interval(60 * second);
        settings->set_pull_initial_interval(30 * second);
        settings->save();
        ui = std::make_unique<installed_ui<recording_ui>>();
        FocusManager::set_test_instance(&focus);
        front.push_sample({4242, "code.exe", "/usr/bin/code", "main.cpp", "1.2.3.4"});
    }
    void TearDown() override {
        if (under_test) {
            under_test->stop();
            under_test->stop_extension_server();
            under_test.reset();
        }
        focus.wait_for(FocusManager::operation::refresh);
        FocusManager::set_test_instance(nullptr);
        ui.reset();
        network_test::TearDown();
    }

    daemon& start(daemon::parts parts) {
        under_test = std::make_unique<daemon>(*settings, std::move(parts));
        under_test->start();
        return *under_test;
    }

    // Real time, bounded: until the mock saw `count` requests of `path`
    // and `sleeping` threads wait on the clock.
    bool await_requests(const std::string& path, std::size_t count, std::size_t sleeping) {
        const auto limit = std::chrono::steady_clock::now() + 30s;
        while (std::chrono::steady_clock::now() < limit) {
            std::size_t seen = 0;
            for (const std::string& each : paths_seen()) seen += each == path;
            if (seen >= count && clock.await_waiting(sleeping, 20ms)) return true;
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }
    // Real time, bounded: until the scanning thread scanned at the clock's
    // time and every thread waits again.
    bool await_scan() {
        const auto limit = std::chrono::steady_clock::now() + 30s;
        while (std::chrono::steady_clock::now() < limit) {
            if (settings->get_last_scan_time() == clock.wall_ticks() && clock.await_waiting(3, 20ms)) return true;
            std::this_thread::sleep_for(1ms);
        }
        return false;
    }
    std::vector<std::string> paths_seen() {
        std::vector<std::string> seen;
        for (const mock_request& request : mock().requests()) seen.push_back(request.path);
        return seen;
    }

    std::shared_ptr<fake_sign_in> sign_in = std::make_shared<fake_sign_in>();
    // Half a second past a whole one: each step of a second wakes the
    // scanning thread, which waits until just after the next whole second.
    installed<fake_clock> clock{(platform::system_wall_ticks() / second + 60) * second + second / 2};
    installed<fake_idle> idle;
    installed<fake_foreground_window> front;
    installed<fake_console> console;
    std::unique_ptr<installed_ui<recording_ui>> ui;
    FocusManager focus;
    std::unique_ptr<daemon> under_test;
};

TEST_F(DaemonPartsTest, ThePullingThreadRunsThePullersCycle) {
    log_level(log_mask::error | log_mask::network);
    daemon::parts parts = daemon::make_parts(*settings);
    parts.scanner.reset();
    parts.pusher.reset();
    parts.prepare_page_cache = nullptr;
    parts.start_extension_server = nullptr;
    parts.stop_extension_server = nullptr;
    start(std::move(parts));
    ASSERT_TRUE(clock.await_waiting(3));
    mock().reset();
    clock.advance_ticks(30 * second);
    ASSERT_TRUE(await_requests("/messages", 1, 3)) << testing::PrintToString(paths_seen()) << log_text();
    // The first confirmed cycle: the settings, the browser-support table,
    // then the messages.
    EXPECT_EQ(paths_seen(), (std::vector<std::string>{"/config", "/api/client_browser_support", "/messages"}));
    EXPECT_TRUE(logged(":128:[daemon] getting initial config \n"));
    EXPECT_NE(settings->get_last_pull_time(), 0);

    mock().reset();
    clock.advance_ticks(settings->get_pull_interval());
    ASSERT_TRUE(await_requests("/messages", 1, 3));
    EXPECT_EQ(paths_seen(), std::vector<std::string>{"/messages"});
}

TEST_F(DaemonPartsTest, TheStartWaitsForThePageNoLongerThanAnOrdinaryCall) {
    network::request_limits ordinary = network::current_request_limits();
    ordinary.total_time = std::chrono::milliseconds(1000);
    const scoped_request_limits shortened(ordinary);
    mock_reply slow = mock_reply::text("<!doctype html><title>new</title>" + std::string(2000, ' '));
    slow.stall_after_bytes = 100;
    slow.stall_seconds = 2.5;
    mock().script("GET", "/qk_client", slow);
    daemon::parts parts = daemon::make_parts(*settings);
    parts.start_extension_server = nullptr;
    parts.stop_extension_server = nullptr;
    start(std::move(parts));
    // The threads run; the page that did not come in time was not taken.
    EXPECT_TRUE(under_test->scanning_slot.running());
    std::vector<char> page;
    load_raw_contents(assistant_cache_folder() + "/wlx.html", page);
    EXPECT_EQ(std::string(page.begin(), page.end()).find("<title>new</title>"), std::string::npos);
}

TEST_F(DaemonPartsTest, AnOrdinaryRunLeavesNoLineAtTheDefaultLevel) {
    log_level(log_mask::error);
    start(daemon::make_parts(*settings));
    ASSERT_TRUE(clock.await_waiting(3));
    // A minute of scans, a window change, the first pull cycle and the
    // first push pass with its upload.
    for (int step = 1; step <= 61; ++step) {
        if (step == 20) {
            front.clear_samples();
            front.push_sample({4243, "slack.exe", "/usr/bin/slack", "general", "4.0.0.0"});
        }
        clock.advance_ticks(second);
        ASSERT_TRUE(await_scan()) << step;
    }
    ASSERT_TRUE(await_requests("/collect", 1, 3)) << testing::PrintToString(paths_seen());
    ASSERT_TRUE(await_requests("/messages", 1, 3));
    under_test->stop();
    under_test->stop_extension_server();
    under_test.reset();
    EXPECT_EQ(log_text(), "");
}

}  // namespace
}  // namespace tests
}  // namespace wl
