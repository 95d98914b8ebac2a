// The actions and checks that talk to the web service, against the local
// mock: the update check and its 7-day rhythm, the accepted update through
// the verified installer on the background worker, sign-in by token (its
// page download on the worker, its failures), sign-out's one last push pass
// while the pushing thread's pass runs, and the menu's usage events.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "WLCore/folders.h"
#include "WLCore/strings.h"
#include "WLCore/wl_utf8.h"
#include "desktop/ui/desktop_ui.h"
#include "network/client_events.h"
#include "network/request.h"
#include "platform/system_paths.h"
#include "support/fakes/fake_process.h"
#include "support/fakes/fake_system_paths.h"
#include "support/mock_service.h"
#include "support/recording_shell.h"
#include "support/temp_folder.h"
#include "support/ui_logic_fixture.h"
#include "desktop/ui/ui_service_fixture.h"
#include "tracking/assistant_resources.h"
#include "tracking/daemon.h"
#include "tracking/logger.h"
#include "tracking/update_installer.h"

namespace wl {
namespace tests {
namespace {

using namespace std::chrono_literals;

class ServiceTest : public ui_service_test {
public:
    void released_version(int major, int minor, int revision, int build) {
        mock().script("POST", "/client_version/wlx",
                      mock_reply::json({{"current_client_version",
                                         {{"major", major}, {"minor", minor}, {"revision", revision}, {"build", build}}}}));
    }
    std::size_t version_requests() { return mock().requests("POST", "/client_version/wlx").size(); }
};

struct version_case {
    int major, minor, revision, build;
    bool forced;
    bool offered;                  // the result, and on_update_check_result(true)
    std::vector<std::string> told;  // every on_update_check_result
};

TEST_F(ServiceTest, OnlyANewerReleaseIsOfferedAndAForcedCheckAlwaysAnswers) {
    const std::vector<version_case> cases = {
        {3, 4, 4, 1, false, false, {}},
        {3, 4, 4, 1, true, false, {"false"}},
        {3, 4, 5, 0, false, true, {"true"}},
        {4, 0, 0, 0, false, true, {"true"}},
        {3, 4, 3, 9, false, false, {}},
        {3, 4, 3, 9, true, false, {"false"}},
    };
    settings().set_check_updates(true);
    for (const version_case& one : cases) {
        shell.clear_records();
        released_version(one.major, one.minor, one.revision, one.build);
        settings().set_last_update_check(invalid_time());
        const std::string name = std::to_string(one.major) + "." + std::to_string(one.minor) + "." +
                                 std::to_string(one.revision) + "." + std::to_string(one.build) +
                                 (one.forced ? " forced" : "");
        EXPECT_EQ(shell.check_for_updates(one.forced), one.offered) << name;
        EXPECT_EQ(shell.calls_named("on_update_check_result"), one.told) << name;
        EXPECT_TRUE(logged("[ui:check_for_updates] latest version = " + name.substr(0, name.find(' ')))) << name;
    }
}

// Automatic checks a week apart; a forced one whenever the user asks.
TEST_F(ServiceTest, TheTickChecksForUpdatesEverySevenDaysAndAtOnceWhenAsked) {
    released_version(3, 4, 4, 1);
    settings().set_check_updates(true);
    ticks(1);
    EXPECT_EQ(version_requests(), 1u);
    EXPECT_EQ(settings().get_last_update_check(), now());
    advance(one_minute);
    settings().set_update_check_requested(true);
    ticks(1);
    EXPECT_EQ(version_requests(), 2u);
    EXPECT_FALSE(settings().get_update_check_requested());
    EXPECT_EQ(shell.calls_named("on_update_check_result"), std::vector<std::string>{"false"});
    advance(7 * 24 * one_hour - one_second);
    ticks(1);
    EXPECT_EQ(version_requests(), 2u);  // within 7 days of the forced one
    advance(one_second);
    ticks(1);
    EXPECT_EQ(version_requests(), 3u);
    settings().set_check_updates(false);
    advance(30 * 24 * one_hour);
    ticks(1);
    EXPECT_EQ(version_requests(), 3u);
}

TEST_F(ServiceTest, AFailedCheckShowsTheErrorAndWaitsAWeek) {
    mock().script("POST", "/client_version/wlx", mock_reply::json({{"error", "down"}}, 500));
    settings().set_check_updates(true);
    EXPECT_FALSE(shell.check_for_updates(true));
    EXPECT_EQ(settings().get_status_text(), get_string("status_error_invalid_response"));
    EXPECT_EQ(settings().get_status_error(), 1u);
    EXPECT_EQ(shell.calls_named("show_message_box"),
              std::vector<std::string>{
                  "Wendlow couldn't check for updates. Please check your internet connection and try again."});
    EXPECT_EQ(settings().get_last_update_check(), now());
    EXPECT_TRUE(logged("[ui::check_for_updates] Caught WLCore::Network::Exception"));
    ticks(1);
    EXPECT_EQ(version_requests(), 1u);
    EXPECT_EQ(shell.get_tray_state(), TRAY_STATE_ERROR);
}

// The accepted offer downloads on the worker and starts only through the
// installer check (the platform verifies the signer); the UI thread goes on.
TEST_F(ServiceTest, AnAcceptedUpdateIsDownloadedAndStartedVerifiedOnTheWorker) {
    temp_folder temporary;
    installed<fake_system_paths> paths;
    paths.set_temp_folder(to_wstr(temporary.path() + "/"));
    paths.set_executable_path(platform::system_executable_path());
    installed<fake_process> process;
    process.set_folder_identity(to_wstr(program_folder()), 1);
    mock_reply installer = mock_reply::text("MZ release", 200, "application/octet-stream");
    installer.hold = true;
    mock().script("GET", "/installers/WendlowInstaller_X.exe", installer);
    windows_system::installer_channel = 1;

    shell.install_update_in_background();
    EXPECT_EQ(windows_system::installer_channel.load(), 0);  // the release channel
    EXPECT_TRUE(eventually([&] { return mock().requests("GET", "/installers/WendlowInstaller_X.exe").size() == 1; }));
    EXPECT_TRUE(process.starts().empty());  // the download is still held: the UI thread did not wait for it
    ticks(2);
    mock().release();
    ASSERT_TRUE(shell.finish_background_work(30s));
    const auto starts = process.starts();
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].bytes, "MZ release");
    EXPECT_EQ(starts[0].expected_signer, windows_system::installer_signer());
}

TEST_F(ServiceTest, SignInByTokenStoresTheKeysPullsTheSettingsAndRefreshesThePageOnTheWorker) {
    mock().script("POST", "/wlx/activation",
                  mock_reply::json({{"account_key", "token-account-key-1"},
                                    {"data_key", "token-data-key-1"},
                                    {"after_activation_path", "/welcome"}}));
    mock_reply page = mock_reply::text("<!doctype html><p>signed in</p>", 200, "text/html");
    page.hold = true;
    mock().script("GET", "/qk_client", page);

    shell.activate_with_token("launch-token-0042");
    // Back on the UI thread while the page download is still held.
    EXPECT_EQ(settings().get_account_key(), "token-account-key-1");
    EXPECT_EQ(settings().get_data_key(), "token-data-key-1");
    EXPECT_EQ(shell.calls_named("ux_open_url"), std::vector<std::string>{"https://" + mock().host() + "/welcome"});
    EXPECT_EQ(mock().requests("POST", "/config").size(), 1u);
    EXPECT_EQ(shell.calls_named("refresh_bootstrap_script").size(), 1u);
    EXPECT_EQ(shell.calls_named("on_signed_in").size(), 1u);
    EXPECT_TRUE(eventually([&] { return mock().requests("GET", "/qk_client").size() == 1; }));
    ticks(1);

    mock().release();
    ASSERT_TRUE(shell.finish_background_work(30s));
    EXPECT_TRUE(logged("[ui::on_activate] successfully cached wlx webview: true"));
    EXPECT_EQ(config_guard::read_file(assistant_cache_folder() + "/wlx.html"), "<!doctype html><p>signed in</p>");
    ticks(3);
    EXPECT_EQ(shell.calls_named("reload_assistant_window").size(), 1u);
    EXPECT_FALSE(logged("launch-token-0042"));
    EXPECT_TRUE(logged("[ui:on_activate] account_key = [redacted]"));
}

TEST_F(ServiceTest, ASignInWithoutADataKeyStillRefreshesThePageAndAFailedDownloadStillReloads) {
    mock().script("POST", "/wlx/activation", mock_reply::json({{"account_key", "token-account-key-2"}}));
    mock().script("GET", "/qk_client", mock_reply::text("gone", 404));
    shell.activate_with_token("launch-token-0043");
    ASSERT_TRUE(shell.finish_background_work(30s));
    EXPECT_EQ(settings().get_data_key(), "");
    EXPECT_EQ(mock().requests("GET", "/qk_client").size(), 1u);
    EXPECT_TRUE(logged("[ui::on_activate] successfully cached wlx webview: false"));
    ticks(3);
    EXPECT_EQ(shell.calls_named("reload_assistant_window").size(), 1u);
    EXPECT_EQ(config_guard::read_file(assistant_cache_folder() + "/wlx.html"), resources::builtin_assistant_page());
}

// A page that finished downloading after the user signed out is not that
// account's any more: the built-in page comes back.
TEST_F(ServiceTest, APageDownloadedForAnAccountThatSignedOutMeanwhileIsNotKept) {
    mock_reply page = mock_reply::text("<!doctype html><p>private</p>", 200, "text/html");
    page.hold = true;
    mock().script("GET", "/qk_client", page);
    shell.activate_with_token("launch-token-0044");
    ASSERT_TRUE(eventually([&] { return mock().requests("GET", "/qk_client").size() == 1; }));
    shell.on_sign_out();
    mock().release();
    ASSERT_TRUE(shell.finish_background_work(30s));
    EXPECT_EQ(config_guard::read_file(assistant_cache_folder() + "/wlx.html"), resources::builtin_assistant_page());
    ticks(6);
    EXPECT_GE(shell.calls_named("reload_assistant_window").size(), 2u);
}

struct sign_in_failure_case {
    const char* name;
    bool closed_host;
    mock_reply reply;
    std::string text_start;
    std::string caption;
};

TEST_F(ServiceTest, AFailedSignInByTokenTellsTheUserAndKeepsTheKeysHeld) {
    const std::vector<sign_in_failure_case> cases = {
        {"no connection", true, mock_reply(), "", "Wendlow Message"},
        {"status 500", false, mock_reply::json({{"error", "x"}}, 500),
         "There was an unexpected http error (status code: 500: ", "Authentication Problem"},
        {"not JSON", false, mock_reply::text("<html>", 200),
         "There was an unexpected error activating the assistant with Wendlow's servers.", "Authentication Problem"},
    };
    settings().set_account_key("held-account-key-9");
    settings().set_data_key("held-data-key-9");
    for (const sign_in_failure_case& one : cases) {
        shell.clear_records();
        settings().set_url(one.closed_host ? std::string("localhost:1") : mock().host());
        if (!one.closed_host) mock().script("POST", "/wlx/activation", one.reply);
        shell.activate_with_token("launch-token-0045");
        const auto calls = shell.calls();
        ASSERT_EQ(calls.size(), 1u) << one.name;
        EXPECT_EQ(calls[0].operation, "show_message_box") << one.name;
        EXPECT_EQ(calls[0].arguments[0].rfind(one.text_start, 0), 0u) << one.name << ": " << calls[0].arguments[0];
        EXPECT_FALSE(calls[0].arguments[0].empty()) << one.name;
        EXPECT_EQ(calls[0].arguments[1], one.caption) << one.name;
        EXPECT_EQ(settings().get_account_key(), "held-account-key-9") << one.name;
    }
    EXPECT_TRUE(logged("[ui::activate_with_token] UnexpectedHTTPCode500"));
}

// Sign-out uploads what is pending with the keys that are about to go, in
// one pass that waits for the pushing thread's pass under way, and then
// resets everything but the two hosts.
TEST_F(ServiceTest, SignOutRunsOneLastPushPassAfterThePassUnderWayThenForgetsTheAccount) {
    settings().set_account_key("leaving-account-key-1");
    settings().set_data_key("leaving-data-key-1");
    settings().set_api_url(mock().host());
    settings().set_ui_sounds_on(true);
    ASSERT_TRUE(settings().is_activated());
    auto engine = std::make_shared<daemon>(settings(), daemon::make_parts(settings()));
    shell.attach_daemon(engine);
    mock_reply held = mock_reply::json(nlohmann::json::object());
    held.hold = true;
    held.times = 1;
    mock().script("POST", "/collect", held);

    logger::log(engine->activities(), "row,one\r\n");
    std::thread pushing([&] { engine->pusher().shove(); });
    ASSERT_TRUE(eventually([&] { return mock().requests("POST", "/collect").size() == 1; }));
    logger::log(engine->activities(), "row,two\r\n");
    std::atomic<bool> signed_out{false};
    std::thread ui_thread([&] {
        shell.on_sign_out();
        signed_out.store(true);
    });
    EXPECT_TRUE(eventually([&] { return logged("[pusher::shove] waiting for the pass in progress"); }));
    EXPECT_FALSE(signed_out.load());
    EXPECT_EQ(settings().get_account_key(), "leaving-account-key-1");
    mock().release();
    pushing.join();
    ui_thread.join();

    const auto uploads = mock().requests("POST", "/collect");
    ASSERT_EQ(uploads.size(), 2u);
    for (const auto& upload : uploads) EXPECT_EQ(upload.field("account_key"), "leaving-account-key-1");
    EXPECT_EQ(settings().get_account_key(), "");
    EXPECT_EQ(settings().get_data_key(), "");
    EXPECT_FALSE(settings().get_ui_sounds_on());
    EXPECT_EQ(settings().get_url(), mock().host());
    EXPECT_EQ(settings().get_api_url(), mock().host());
    const std::vector<std::string> order = {"hide_assistant_window", "refresh_bootstrap_script", "before_cache_reset",
                                            "after_cache_reset", "show_assistant_window"};
    std::vector<std::string> seen;
    for (const recorded_call& call : shell.calls()) {
        if (std::find(order.begin(), order.end(), call.operation) != order.end()) seen.push_back(call.operation);
    }
    EXPECT_EQ(seen, order);
    EXPECT_TRUE(logged("[User Action][ui::on_sign_out] User chose to sign out."));
    ticks(2);
    EXPECT_EQ(shell.calls_named("reload_assistant_window").size(), 1u);
    shell.attach_daemon(nullptr);
    engine->stop();
}

TEST_F(ServiceTest, MenuChoicesAndThePrimaryClickAreRecordedAsUsageEvents) {
    settings().set_data_key("events-data-key-1");
    desktop_ui::record_menu_selection(MENU_PAUSE, 15);
    desktop_ui::record_menu_selection(MENU_STRICT_FOCUS, std::string("on"));
    desktop_ui::record_menu_selection(MENU_OPEN_ASSISTANT);
    shell.set_primary_click_opens_menu(false);  // unchanged: nothing
    shell.set_primary_click_opens_menu(true);
    EXPECT_TRUE(settings().get_primary_click_opens_menu());
    client_events::send_pending();
    const auto sent = mock().requests("POST", "/api/resource/user_client_events");
    ASSERT_EQ(sent.size(), 4u);
    const auto event = [&](std::size_t i) { return sent[i].json_body()["user_client_event"]; };
    EXPECT_EQ(event(0)["event_description"], "menu_selected");
    EXPECT_EQ(event(0)["details"], (nlohmann::json{{"item", "pause"}, {"option", "15_min"}}));
    EXPECT_EQ(event(1)["details"], (nlohmann::json{{"item", "strict_focus"}, {"option", "on"}}));
    EXPECT_EQ(event(2)["details"], (nlohmann::json{{"item", "open_assistant"}}));
    EXPECT_EQ(event(3)["event_description"], "menu_primary_click_changed");
    EXPECT_EQ(event(3)["details"], (nlohmann::json{{"primary_click_opens", "menu"}}));
}

}  // namespace
}  // namespace tests
}  // namespace wl
