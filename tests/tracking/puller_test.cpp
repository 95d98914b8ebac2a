// Whole pulls against the mock: the message codes and what each one does,
// the settings merge and the pending Strict Focus change, the Strict Focus
// upload's replies, the browser-support table with its override file, the
// web notifications across pulls, the user global state, the idle-activity
// defaults and the pulling thread's cycle.

#include "tracking/puller.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <chrono>
#include <vector>

#include <nlohmann/json.hpp>

#include "WLCore/config.h"
#include "WLCore/filesystem.h"
#include "WLCore/folders.h"
#include "WLCore/wl_time.h"
#include "WLCore/wl_utf8.h"
#include "support/fakes/fake_clock.h"
#include "support/fakes/fake_process.h"
#include "support/fakes/fake_registry.h"
#include "support/fakes/fake_system_paths.h"
#include "support/installed.h"
#include "support/fake_sign_in.h"
#include "support/network_fixture.h"
#include "support/recording_ui.h"
#include "support/temp_folder.h"
#include "tracking/focus_manager.h"
#include "tracking/update_installer.h"

namespace wl {
namespace tests {
namespace {

using nlohmann::json;

// 2026-12-26 11:00:00 UTC
constexpr time_point start_ticks = 17982828000000000;

const char* const notifications_path = "/api/resource/web_notifications";
const char* const user_settings_path = "/api/resource/users/settings";
const char* const browser_support_path = "/api/client_browser_support";

json notification(std::uint64_t id, const std::string& subject) {
    return {{"id", id}, {"content", {{"subject", subject}, {"body", "body of " + subject}}}};
}

json meeting_notification(std::uint64_t id, const std::string& subject) {
    return {{"id", id},
            {"expires_at", "2026-12-26T12:00:00Z"},
            {"content",
             {{"subject", subject},
              {"body", "soon"},
              {"icon", "meeting"},
              {"data", {{"meeting_url", "https://meet.example/abc"}}}}}};
}

// A structure as JSON, for comparisons.
json as_json(const DynamicStructure& value) {
    std::ostringstream text;
    text << value;
    return json::parse(text.str());
}

json messages_reply(const std::vector<int>& codes, const json& state = json::array()) {
    return {{"messages", codes}, {"global_state", state}};
}

class PullerTest : public network_test {
protected:
    void SetUp() override {
        network_test::SetUp();
        log_level(log_mask::error | log_mask::network | log_mask::user_3);
        settings->set_sign_in_service(sign_in);
        settings->save();
        ui = std::make_unique<installed_ui<recording_ui>>();
        FocusManager::set_test_instance(&focus);
        // What codes 3 and 4 download lands in the test's own folder and is
        // never started: the mock's bytes carry no signature.
        paths.set_temp_folder(to_wstr(temporary.path() + "/"));
        paths.set_executable_path(platform::system_executable_path());
        windows_system::installer_channel = 0;
        windows_system::update_admin_alert_shown = false;
        mock().script("GET", "/installers/WendlowInstaller_X.exe",
                      mock_reply::text("MZ release", 200, "application/octet-stream"));
        mock().script("GET", "/installers/WendlowInstallerBeta.exe",
                      mock_reply::text("MZ beta", 200, "application/octet-stream"));
    }

    void TearDown() override {
        focus.wait_for(FocusManager::operation::refresh);
        FocusManager::set_test_instance(nullptr);
        ui.reset();
        network_test::TearDown();
    }

    // The events waiting for the UI thread, oldest first (taken out).
    std::vector<ui_event> events() {
        std::vector<ui_event> taken;
        for (ui_event event = ui->pop_event(); event.kind != UI_EVENT_NONE; event = ui->pop_event()) {
            taken.push_back(event);
        }
        return taken;
    }
    static std::vector<std::int32_t> kinds(const std::vector<ui_event>& list) {
        std::vector<std::int32_t> result;
        for (const ui_event& event : list) result.push_back(event.kind);
        return result;
    }
    // The paths of every request the mock received, in order.
    std::vector<std::string> request_paths() {
        std::vector<std::string> paths_seen;
        for (const mock_request& request : mock().requests()) paths_seen.push_back(request.path);
        return paths_seen;
    }
    std::size_t count(const std::string& method, const std::string& path) {
        return mock().requests(method, path).size();
    }
    static json settings_file() {
        std::vector<char> bytes;
        load_raw_contents(config::settings_file_path(), bytes);
        return json::parse(std::string(bytes.begin(), bytes.end()));
    }
    static std::string override_path() { return data_folder() + "/client_browser_support.json"; }
    static void write_override(const std::string& text) {
        filesystem::ensure_directory(data_folder());
        filesystem::ofstream file(override_path(), std::ios_base::out | std::ios_base::binary | std::ios_base::trunc);
        file << text;
    }
    // The script the Assistant page gets for a Strict Focus state.
    static std::string strict_focus_script(bool on) {
        return std::string("if (WLX.client.setStrictFocus) { WLX.client.setStrictFocus(") + (on ? "true" : "false") +
               "); }";
    }

    std::shared_ptr<fake_sign_in> sign_in = std::make_shared<fake_sign_in>();
    installed<fake_clock> clock{start_ticks};
    temp_folder temporary;
    installed<fake_system_paths> paths;
    installed<fake_registry> registry;
    installed<fake_process> process;
    std::unique_ptr<installed_ui<recording_ui>> ui;
    FocusManager focus;
    puller pull{*settings};
};

// ---- Messages and their codes ----

TEST_F(PullerTest, CodesSevenFiveNineFeedThenNotificationsThenBlockListsAndNineIgnored) {
    mock().script("POST", "/messages", mock_reply::json(messages_reply({7, 5, 9}, {{{"state_type", 2},
                                                                                     {"start_time_epoch", 1798282800},
                                                                                     {"expiration", 1798284600}}})));
    mock().script("POST", "/api/block_list",
                  mock_reply::json({{"blocking_enabled", true},
                                    {"block_apps", true},
                                    {"block_list", {"news.site"}},
                                    {"extended_domain_list", json::array()}}));
    pull.pull_messages();
    focus.wait_for(FocusManager::operation::refresh);

    EXPECT_TRUE(settings->get_feed_updated());
    const auto queued = events();
    ASSERT_EQ(kinds(queued), (std::vector<std::int32_t>{UI_EVENT_UGS, UI_EVENT_FEED_UPDATED}));
    EXPECT_EQ(queued[0].ugs->state_type, 2);
    EXPECT_EQ(request_paths(), (std::vector<std::string>{"/messages", notifications_path, "/api/block_list"}));
    EXPECT_EQ(focus.blockList(), std::vector<std::string>{"news.site"});
    EXPECT_TRUE(logged("[puller::pull_messages] Received UGS in messages"));
    EXPECT_TRUE(logged("[puller::pull_messages] got 3 messages"));
    EXPECT_TRUE(logged("[puller::pull_messages] message: 0 => 7"));
    EXPECT_TRUE(logged("[puller::pull_messages] message: 2 => 9"));
    EXPECT_TRUE(logged("[puller:update_assistant_feed]"));
    EXPECT_TRUE(logged("[puller::update_assistant_feed] Sent update assistant webview event to ui"));
}

TEST_F(PullerTest, AReplyWithoutCodesStillQueuesItsState) {
    mock().script("POST", "/messages", mock_reply::json(messages_reply({})));
    pull.pull_messages();
    const auto queued = events();
    ASSERT_EQ(kinds(queued), std::vector<std::int32_t>{UI_EVENT_UGS});
    EXPECT_EQ(queued[0].ugs->state_type, 0);
    EXPECT_TRUE(logged("[puller::pull_messages] got 0 messages"));
}

TEST_F(PullerTest, AFailedMessagesPullQueuesNothingAndHandlesNoCode) {
    for (const mock_reply& reply : {mock_reply::json({{"error", "busy"}}, 500), mock_reply::text("not json"),
                                    mock_reply::json({{"messages", "7"}})}) {
        mock().reset();
        mock().script("POST", "/messages", reply);
        pull.pull_messages();
        EXPECT_TRUE(events().empty()) << reply.body;
        EXPECT_EQ(request_paths(), std::vector<std::string>{"/messages"}) << reply.body;
    }
    EXPECT_TRUE(logged("[puller::pull_messages] Caught WLCore::Network::Exception: "));
    EXPECT_FALSE(logged("[puller::pull_messages] Received UGS"));
}

TEST_F(PullerTest, CodeOneQueuesEachAlertWithItsAddress) {
    mock().script("POST", "/messages", mock_reply::json(messages_reply({1})));
    mock().script("POST", "/api/alerts",
                  mock_reply::json({{"alerts", {"Plain news", "See `https://example.com/x` now"}}}));
    pull.pull_messages();
    const auto queued = events();
    ASSERT_EQ(kinds(queued), (std::vector<std::int32_t>{UI_EVENT_UGS, UI_EVENT_ALERT, UI_EVENT_ALERT}));
    EXPECT_EQ(queued[1].alert, "Plain news");
    EXPECT_EQ(queued[1].url, "");
    EXPECT_EQ(queued[2].alert, "See  now");
    EXPECT_EQ(queued[2].url, "https://example.com/x");
    EXPECT_TRUE(logged("[puller::pull_alerts] Found standard alert: Plain news url: "));
    EXPECT_TRUE(logged("[puller::pull_alerts] Found standard alert: See  now url: https://example.com/x"));
}

TEST_F(PullerTest, FailedAlertsAreLoggedAndTheCodesAfterThemStillRun) {
    mock().script("POST", "/messages", mock_reply::json(messages_reply({1, 7})));
    mock().script("POST", "/api/alerts", mock_reply::json({{"error", "x"}}, 503));
    pull.pull_messages();
    EXPECT_EQ(kinds(events()), (std::vector<std::int32_t>{UI_EVENT_UGS, UI_EVENT_FEED_UPDATED}));
    EXPECT_TRUE(logged("[puller::pull_alerts] Caught WLCore::Network::Exception: "));
}

TEST_F(PullerTest, CodeTwoPullsTheSettings) {
    mock().script("POST", "/messages", mock_reply::json(messages_reply({2})));
    mock().script("POST", "/config", mock_reply::json({{"config", {{"full_urls_enabled", false}}}}));
    settings->set_full_urls_enabled(true);
    pull.pull_messages();
    EXPECT_FALSE(settings->get_full_urls_enabled());
    EXPECT_EQ(settings_file().value("full_urls_enabled", true), false);
}

TEST_F(PullerTest, CodesThreeAndFourChooseTheInstallerChannelAndFetchIt) {
    const struct {
        int code;
        std::int32_t channel;
        const char* installer;
        const char* bytes;
        const char* tag;
    } cases[] = {{4, 1, "/installers/WendlowInstallerBeta.exe", "MZ beta", "[puller:update_client_beta]"},
                 {3, 0, "/installers/WendlowInstaller_X.exe", "MZ release", "[puller:update_client]"}};
    for (const auto& one : cases) {
        windows_system::installer_channel = one.channel == 0 ? 1 : 0;
        mock().script("POST", "/messages", mock_reply::json(messages_reply({one.code})));
        const std::size_t started = process.starts().size();
        pull.pull_messages();
        EXPECT_EQ(windows_system::installer_channel.load(), one.channel) << one.code;
        EXPECT_EQ(count("GET", one.installer), 1u) << one.code;
        EXPECT_TRUE(logged(one.tag)) << one.code;
        // The installer is started on the pulling thread, checked for its signer.
        const auto starts = process.starts();
        ASSERT_EQ(starts.size(), started + 1) << one.code;
        EXPECT_EQ(starts.back().bytes, one.bytes);
        EXPECT_EQ(starts.back().expected_signer, windows_system::installer_signer());
    }
}

// ---- Web notifications ----

TEST_F(PullerTest, NotificationsAcrossPullsShowOnlyNewerOnesInReplyOrder) {
    const auto pull_with = [&](const json& reply) {
        mock().script("GET", notifications_path, mock_reply::json(reply));
        pull.pull_and_alert_unread_web_notifications();
        std::vector<std::string> shown;
        for (const ui_event& event : events()) {
            EXPECT_EQ(event.kind, UI_EVENT_ALERT);
            shown.push_back(event.alert);
        }
        return shown;
    };
    EXPECT_TRUE(pull_with({notification(5, "five"), notification(9, "nine"), notification(7, "seven")}).empty());
    EXPECT_EQ(pull.newest_notification_id(), 9u);
    EXPECT_TRUE(logged("Join Meeting: Dissmissing first pull"));
    EXPECT_EQ(pull_with({notification(7, "seven"), notification(10, "ten"), notification(12, "twelve")}),
              (std::vector<std::string>{"ten", "twelve"}));
    EXPECT_EQ(pull.newest_notification_id(), 12u);
    EXPECT_EQ(pull_with({notification(14, "fourteen"), notification(13, "thirteen")}),
              std::vector<std::string>{"fourteen"});
    EXPECT_EQ(pull.newest_notification_id(), 14u);
    EXPECT_TRUE(logged("Join Meeting: Old Notification, dismissing"));
    EXPECT_TRUE(logged("Join Meeting: Notification id is greater than last, queuing"));
    EXPECT_TRUE(logged("[puller::pull_and_alert_unread_web_notifications] Web Notification: thirteen"));

    // Ids compare unsigned: the largest id there is still counts as newer.
    EXPECT_EQ(pull_with(json::array({notification(18446744073709551615ULL, "last")})), std::vector<std::string>{"last"});
    EXPECT_EQ(pull.newest_notification_id(), 18446744073709551615ULL);
}

TEST_F(PullerTest, AnEmptyFirstPullMakesEveryLaterIdAboveOneNew) {
    mock().script("GET", notifications_path, mock_reply::json(json::array()));
    pull.pull_and_alert_unread_web_notifications();
    EXPECT_EQ(pull.newest_notification_id(), 1u);
    mock().script("GET", notifications_path, mock_reply::json({notification(1, "one"), notification(2, "two")}));
    pull.pull_and_alert_unread_web_notifications();
    const auto queued = events();
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0].alert, "two");

    // A first pull of only id 0 counts as empty too.
    puller fresh(*settings);
    mock().script("GET", notifications_path, mock_reply::json(json::array({notification(0, "zero")})));
    fresh.pull_and_alert_unread_web_notifications();
    EXPECT_EQ(fresh.newest_notification_id(), 1u);
}

TEST_F(PullerTest, AMeetingNotificationBecomesAMeetingEvent) {
    mock().script("GET", notifications_path, mock_reply::json(json::array()));
    pull.pull_and_alert_unread_web_notifications();
    mock().script("GET", notifications_path,
                  mock_reply::json({meeting_notification(3, "Stand-up"), notification(4, "plain")}));
    pull.pull_and_alert_unread_web_notifications();
    const auto queued = events();
    ASSERT_EQ(kinds(queued), (std::vector<std::int32_t>{UI_EVENT_MEETING, UI_EVENT_ALERT}));
    EXPECT_EQ(queued[0].alert, "Stand-up");
    ASSERT_TRUE(queued[0].meeting.has_value());
    EXPECT_EQ(queued[0].meeting->meeting_url, "https://meet.example/abc");
    EXPECT_EQ(queued[0].meeting->expires_at, "2026-12-26T12:00:00Z");
    EXPECT_FALSE(queued[1].meeting.has_value());
    EXPECT_TRUE(logged("Join Meeting: Notification is meeting, queuing as meeting"));
}

TEST_F(PullerTest, AFailedOrKeylessNotificationPullChangesNothing) {
    mock().script("GET", notifications_path, mock_reply::json({{"error", "down"}}, 502));
    pull.pull_and_alert_unread_web_notifications();
    EXPECT_EQ(pull.newest_notification_id(), 0u);
    EXPECT_TRUE(logged("[puller::pull_and_alert_unread_web_notifications] Caught WLCore::Network::Exception: "));

    mock().reset();
    settings->set_data_key(std::string());
    pull.pull_and_alert_unread_web_notifications();
    EXPECT_TRUE(mock().requests().empty());
    EXPECT_EQ(pull.newest_notification_id(), 0u);
    EXPECT_TRUE(logged("Join Meeting: Pulling Web Notifications"));
}

// ---- Settings ----

TEST_F(PullerTest, APendingLocalStrictFocusWinsOverTheServerAndLogsNoChange) {
    settings->set_strict_focus(true);
    settings->set_strict_focus_upload(1);
    mock().script("POST", "/config",
                  mock_reply::json({{"config", {{"strict_focus", false}, {"strict_focus_upload", -1}}}}));
    pull.pull_config();
    EXPECT_TRUE(settings->get_strict_focus());
    EXPECT_EQ(settings->get_strict_focus_upload(), 1) << "the service's copy of the mark changes nothing";
    EXPECT_FALSE(logged("Strict Focus changed on the server"));
    EXPECT_TRUE(events().empty());
    EXPECT_EQ(settings_file().value("strict_focus", false), true);

    pull.upload_strict_focus();
    EXPECT_EQ(settings->get_strict_focus_upload(), -1);
    EXPECT_EQ(settings_file().value("strict_focus_upload", 0), -1);
    const auto sent = mock().requests("POST", user_settings_path);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].json_body(), (json{{"setting_id", 600}, {"setting_value", false}}));
    EXPECT_EQ(sent[0].header("Authorization"), "Bearer: data-key-1");
    EXPECT_TRUE(logged("[puller::upload_strict_focus] Sent Strict Focus on"));
}

TEST_F(PullerTest, APendingLocalStrictFocusOffAlsoWinsOverTheServer) {
    settings->set_strict_focus(false);
    settings->set_strict_focus_upload(0);
    mock().script("POST", "/config", mock_reply::json({{"config", {{"strict_focus", true}}}}));
    pull.pull_config();
    EXPECT_FALSE(settings->get_strict_focus());
    EXPECT_EQ(settings->get_strict_focus_upload(), 0);
    EXPECT_EQ(settings_file().value("strict_focus", true), false);
    EXPECT_FALSE(logged("Strict Focus changed on the server"));
}

TEST_F(PullerTest, AChangeMadeWhileTheUploadRunsStaysPendingForTheNextCycle) {
    settings->set_strict_focus(true);
    settings->set_strict_focus_upload(1);
    mock_reply held = mock_reply::json(json::object());
    held.hold = true;
    mock().script("POST", user_settings_path, held);
    std::thread uploading([&] { pull.upload_strict_focus(); });
    // The user switches Strict Focus off while "on" is on its way.
    for (int spin = 0; spin < 2000 && count("POST", user_settings_path) == 0; ++spin)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    settings->set_strict_focus(false);
    settings->set_strict_focus_upload(0);
    mock().release();
    uploading.join();
    EXPECT_EQ(settings->get_strict_focus_upload(), 0) << "the later change is still to be sent";

    mock().reset();
    pull.upload_strict_focus();
    const auto sent = mock().requests("POST", user_settings_path);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].json_body(), (json{{"setting_id", 600}, {"setting_value", true}}));
    EXPECT_EQ(settings->get_strict_focus_upload(), -1);
}

TEST_F(PullerTest, StrictFocusChangedOnTheServerIsLoggedAndToldToThePage) {
    mock().script("POST", "/config", mock_reply::json({{"config", {{"strict_focus", true}}}}));
    pull.pull_config();
    EXPECT_TRUE(settings->get_strict_focus());
    EXPECT_TRUE(logged("[puller::pull_config] Strict Focus changed on the server: on"));
    const auto queued = events();
    ASSERT_EQ(kinds(queued), std::vector<std::int32_t>{UI_EVENT_SEND_JS});
    EXPECT_EQ(queued[0].script.value_or(""), strict_focus_script(true));
}

TEST_F(PullerTest, AChangedScheduleEndsARunningOverrideOnly) {
    const json changed = {{"config", {{"logging_schedule_enabled", true}, {"logging_scheduled_days", 62}}}};
    // An override running for another hour ends one second ago.
    settings->set_logging_schedule_override_until(start_ticks + 3600 * ticks_per_second);
    mock().script("POST", "/config", mock_reply::json(changed));
    pull.pull_config();
    EXPECT_EQ(settings->get_logging_schedule_override_until(), start_ticks - ticks_per_second);
    EXPECT_TRUE(logged("[puller::pull_config] Logging schedule changed (" + settings->describe_logging_schedule() +
                       "), ending the override"));
    EXPECT_EQ(settings_file().value("logging_schedule_override_until", ""),
              time_to_simple_string(start_ticks - ticks_per_second));

    // No override running: the schedule changes and nothing else does.
    const time_point ended = start_ticks - 60 * ticks_per_second;
    settings->set_logging_schedule_override_until(ended);
    mock().script("POST", "/config", mock_reply::json({{"config", {{"logging_schedule_enabled", false}}}}));
    pull.pull_config();
    EXPECT_EQ(settings->get_logging_schedule_override_until(), ended);

    // An unchanged schedule leaves a running override alone.
    const time_point running = start_ticks + 60 * ticks_per_second;
    settings->set_logging_schedule_override_until(running);
    pull.pull_config();
    EXPECT_EQ(settings->get_logging_schedule_override_until(), running);
}

TEST_F(PullerTest, ValuesOfTheWrongKindKeepTheirSettingAndTheRestIsMergedWhole) {
    settings->set_full_urls_enabled(true);
    const std::string ux_before = settings->get_ux();
    mock().script("POST", "/config",
                  mock_reply::json({{"config",
                                     {{"full_urls_enabled", "no"},
                                      {"strict_focus", 1},
                                      {"ux", {{"nested", true}}},
                                      {"pull_interval", "00:10:00"},
                                      {"scan_interval", "soon"}}}}));
    pull.pull_config();
    EXPECT_TRUE(settings->get_full_urls_enabled());
    EXPECT_FALSE(settings->get_strict_focus());
    EXPECT_EQ(settings->get_ux(), ux_before);
    EXPECT_EQ(settings->get_pull_interval(), 600 * ticks_per_second);
    EXPECT_TRUE(logged("[config:load] ignoring full_urls_enabled"));
    EXPECT_TRUE(logged("[config:load] ignoring strict_focus"));
    const json file = settings_file();
    EXPECT_EQ(file.value("full_urls_enabled", false), true);
    EXPECT_EQ(file.value("pull_interval", ""), "00:10:00");
}

TEST_F(PullerTest, RepliesWithoutASettingsObjectChangeNothing) {
    settings->set_full_urls_enabled(true);
    settings->save();
    const json before = settings_file();
    for (const mock_reply& reply :
         {mock_reply::json({{"config", json::array({1, 2})}}), mock_reply::json({{"config", "x"}}),
          mock_reply::json(json::object()), mock_reply::json({{"error", "x"}}, 500), mock_reply::text("{\"config\":")}) {
        mock().script("POST", "/config", reply);
        pull.pull_config();
        EXPECT_TRUE(settings->get_full_urls_enabled()) << reply.body;
        EXPECT_EQ(settings_file(), before) << reply.body;
    }
    EXPECT_TRUE(logged("[puller::pull_config] Caught WLCore::Network::Exception: "));
    EXPECT_TRUE(logged("[puller::pull_config] The service sent no settings object; nothing changed"));
}

// ---- Strict Focus upload ----

TEST_F(PullerTest, ARefusedUploadDropsTheChangeAndTakesTheServersValue) {
    settings->set_strict_focus(true);
    settings->set_strict_focus_upload(1);
    mock().script("POST", user_settings_path, mock_reply::json({{"error", "forbidden"}}, 403));
    mock().script("POST", "/config", mock_reply::json({{"config", {{"strict_focus", false}}}}));
    pull.upload_strict_focus();
    EXPECT_EQ(settings->get_strict_focus_upload(), -1);
    EXPECT_FALSE(settings->get_strict_focus());
    EXPECT_EQ(request_paths(), (std::vector<std::string>{user_settings_path, "/config"}));
    EXPECT_TRUE(logged("[puller::upload_strict_focus] Refused with HTTP 403, dropping the change"));
    EXPECT_TRUE(logged("[puller::pull_config] Strict Focus changed on the server: off"));
    EXPECT_EQ(settings_file().value("strict_focus_upload", 0), -1);
}

TEST_F(PullerTest, TransientUploadFailuresKeepTheChangeForTheNextCycle) {
    for (const int status : {429, 408, 500, 302}) {
        mock().reset();
        settings->set_strict_focus(false);
        settings->set_strict_focus_upload(0);
        mock_reply refusal = mock_reply::json({{"error", "later"}}, status);
        refusal.times = 1;
        mock().script("POST", user_settings_path, refusal);
        pull.upload_strict_focus();
        EXPECT_EQ(settings->get_strict_focus_upload(), 0) << status;
        EXPECT_TRUE(logged("[puller::upload_strict_focus] HTTP " + std::to_string(status) + ", will retry")) << status;
        EXPECT_EQ(count("POST", "/config"), 0u) << status;

        // The next cycle sends it again, and this time it goes through.
        pull.upload_strict_focus();
        EXPECT_EQ(settings->get_strict_focus_upload(), -1) << status;
        const auto sent = mock().requests("POST", user_settings_path);
        ASSERT_EQ(sent.size(), 2u) << status;
        EXPECT_EQ(sent[1].json_body().value("setting_value", false), true) << "allow is the opposite of strict";
    }
    EXPECT_TRUE(logged("[puller::upload_strict_focus] Sent Strict Focus off"));
}

TEST_F(PullerTest, AnUnreachableServiceOrNoDataKeyKeepsTheChange) {
    settings->set_strict_focus_upload(1);
    settings->set_url(closed_host());
    pull.upload_strict_focus();
    EXPECT_EQ(settings->get_strict_focus_upload(), 1);
    EXPECT_TRUE(logged("[puller::upload_strict_focus] Caught WLCore::Network::Exception, will retry: "));

    settings->set_url(mock().host());
    settings->set_data_key(std::string());
    pull.upload_strict_focus();
    EXPECT_EQ(settings->get_strict_focus_upload(), 1);
    EXPECT_TRUE(mock().requests().empty());

    // Nothing pending: nothing is sent.
    settings->set_data_key("data-key-1");
    settings->set_strict_focus_upload(-1);
    pull.upload_strict_focus();
    EXPECT_TRUE(mock().requests().empty());
}

// ---- Browser-support table ----

TEST_F(PullerTest, TheServicesTableReplacesTheTableAndMarksItChanged) {
    const json table = {{"firefox", {{"process_name", "firefox.exe"}, {"methods", {"websocket"}}}}};
    mock().script("GET", browser_support_path, mock_reply::json(table));
    settings->clear_browser_support_changed();
    pull.update_browser_support();
    EXPECT_TRUE(settings->browser_support_changed());
    EXPECT_EQ(as_json(settings->get_browser_support()), table);
}

TEST_F(PullerTest, AFailedPullRestoresTheBuiltInTable) {
    const DynamicStructure builtin = settings->get_browser_support();
    settings->set_browser_support(DynamicStructure::FromJson(json{{"x", 1}}));
    settings->clear_browser_support_changed();
    mock().script("GET", browser_support_path, mock_reply::json({{"error", "x"}}, 500));
    pull.update_browser_support();
    EXPECT_TRUE(settings->browser_support_changed());
    EXPECT_EQ(as_json(settings->get_browser_support()), as_json(builtin));
    EXPECT_TRUE(logged("[puller::update_browser_support] Caught WLCore::Network::Exception: "));
}

TEST_F(PullerTest, TheOverrideFileIsUsedInsteadOfTheServiceWhenItHoldsATable) {
    const json mine = {{"edge", {{"process_name", "msedge.exe"}}}};
    write_override(json{{"1", mine}, {"2", {{"other", 1}}}}.dump());
    settings->clear_browser_support_changed();
    pull.update_browser_support();
    EXPECT_TRUE(mock().requests().empty());
    EXPECT_TRUE(settings->browser_support_changed());
    EXPECT_EQ(as_json(settings->get_browser_support()), mine);

    // An object without this system's member stores an empty table.
    write_override("{\"2\": {}}");
    pull.update_browser_support();
    EXPECT_TRUE(mock().requests().empty());
    EXPECT_TRUE(settings->get_browser_support().IsNil());
}

TEST_F(PullerTest, AnOverrideFileThatGivesNoTableLeavesItToTheService) {
    const json service = {{"chrome", {{"process_name", "chrome.exe"}}}};
    mock().script("GET", browser_support_path, mock_reply::json(service));
    const struct {
        const char* content;
        const char* logged;
    } cases[] = {
        {"", nullptr},
        {"{\"1\": {\"edge\": ", "is not valid JSON"},
        {"\xff\xfe{}", "is not valid JSON"},
        {"[1, 2]", "holds no object"},
        {"42", "holds no object"},
        {"{\"1\": \"edge\"}", "member \"1\" is no table"},
        {"{\"1\": [1]}", "member \"1\" is no table"},
    };
    for (const auto& one : cases) {
        mock().reset();
        mock().script("GET", browser_support_path, mock_reply::json(service));
        write_override(one.content);
        settings->set_browser_support(DynamicStructure());
        pull.update_browser_support();
        EXPECT_EQ(count("GET", browser_support_path), 1u) << one.content;
        EXPECT_EQ(as_json(settings->get_browser_support()), service) << one.content;
        if (one.logged) {
            EXPECT_TRUE(logged(std::string("client_browser_support.json ") + one.logged)) << one.content;
        }
    }
}

// ---- User global state and idle activities ----

TEST_F(PullerTest, TheUserGlobalStateIsQueuedWhenItArrives) {
    mock().script("GET", "/api/resource/user_global_states",
                  mock_reply::json({{{"state_type", 1}, {"start_time_epoch", 1798282800}, {"expiration", 1798284600}}}));
    pull.pull_and_queue_user_global_state();
    auto queued = events();
    ASSERT_EQ(kinds(queued), std::vector<std::int32_t>{UI_EVENT_UGS});
    EXPECT_EQ(queued[0].ugs->state_type, 1);
    EXPECT_TRUE(logged("[puller::pull_and_queue_user_global_state] Received UGS"));

    mock().script("GET", "/api/resource/user_global_states", mock_reply::json({{"error", "x"}}, 500));
    pull.pull_and_queue_user_global_state();
    EXPECT_TRUE(events().empty());
    EXPECT_TRUE(logged("[puller::pull_and_queue_user_global_state] Caught WLCore::Network::Exception: "));

    mock().reset();
    settings->set_data_key(std::string());
    pull.pull_and_queue_user_global_state();
    EXPECT_TRUE(events().empty());
    EXPECT_TRUE(mock().requests().empty());
}

TEST_F(PullerTest, AnEmptyIdleActivityListGetsItsTwelveDefaultsUnsaved) {
    pull.update_idle_activity_list();
    const auto list = settings->get_idle_activities();
    ASSERT_EQ(list.size(), 12u);
    for (std::size_t i = 0; i < 4; ++i) EXPECT_NE(list[i].find('.'), std::string::npos) << list[i];
    for (std::size_t i = 4; i < 7; ++i) EXPECT_EQ(list[i].find(".exe"), std::string::npos) << list[i];
    for (std::size_t i = 7; i < 12; ++i) EXPECT_EQ(list[i].substr(list[i].size() - 4), ".exe") << list[i];
    EXPECT_TRUE(logged("[puller:update_idle_activity_list - starting to update list."));
    EXPECT_FALSE(settings_file().contains("idle_activities"));

    settings->set_idle_activities({"game.exe"});
    pull.update_idle_activity_list();
    EXPECT_EQ(settings->get_idle_activities(), std::vector<std::string>{"game.exe"});
}

// ---- The pulling thread's cycle ----

TEST_F(PullerTest, TheFirstCyclePullsSettingsAndTableThenOnlyMessagesAndTheTableEverySixHours) {
    settings->set_strict_focus_upload(1);
    puller::cycle_state state;
    EXPECT_TRUE(pull.pull_cycle(state));
    EXPECT_EQ(request_paths(), (std::vector<std::string>{user_settings_path, "/config", browser_support_path,
                                                         "/messages"}));
    EXPECT_TRUE(state.initial_config_pulled);
    EXPECT_EQ(state.last_browser_support_pull, start_ticks);
    EXPECT_TRUE(logged("[daemon] getting initial config "));
    EXPECT_TRUE(logged("[daemon] It has been more than 6 hours since the last browser_support pull. Re-pulling"));

    mock().reset();
    clock.advance_seconds(21600);
    EXPECT_TRUE(pull.pull_cycle(state));
    EXPECT_EQ(request_paths(), std::vector<std::string>{"/messages"});

    mock().reset();
    clock.advance_seconds(1);
    EXPECT_TRUE(pull.pull_cycle(state));
    EXPECT_EQ(request_paths(), (std::vector<std::string>{browser_support_path, "/messages"}));
    EXPECT_EQ(state.last_browser_support_pull, start_ticks + 21601 * ticks_per_second);
}

TEST_F(PullerTest, AnUnconfirmedSignInPullsNothing) {
    sign_in->confirms = false;
    puller::cycle_state state;
    EXPECT_FALSE(pull.pull_cycle(state));
    EXPECT_TRUE(mock().requests().empty());
    EXPECT_FALSE(state.initial_config_pulled);
}

}  // namespace
}  // namespace tests
}  // namespace wl
