// The troubleshooting data: the window's fields only while it is visible,
// and the application before the client's own window; the connection test
// every tenth refresh; the debug-log level between the settings and the
// check boxes; the support text, rebuilt about once a second; and no key,
// token or password in any of them, whatever text they come in.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "WLCore/folders.h"
#include "desktop/ui/desktop_ui.h"
#include "support/mock_service.h"
#include "support/recording_shell.h"
#include "support/ui_logic_fixture.h"

namespace wl {
namespace tests {
namespace {

class TroubleshootingTest : public ui_logic_test<recording_shell> {
public:
    ~TroubleshootingTest() override { tests::set_connection_test_address(std::string()); }

    void sample(const std::string& process, const std::string& title, const std::string& address) {
        settings().set_current_process_name(process);
        settings().set_current_window_title(title);
        settings().set_current_url(address);
        settings().set_current_application_version("7.1");
        settings().set_url_method("websocket");
    }

    // The fields last set, by setter.
    std::string last(const std::string& operation) {
        const std::vector<std::string> values = shell.calls_named(operation);
        return values.empty() ? std::string("(never)") : values.back();
    }

    std::string support_text() { return last("set_support_info"); }
};

TEST_F(TroubleshootingTest, HiddenItsFieldsStayAndNothingIsTestedButTheSupportTextIsRebuiltEveryFourthTick) {
    sample("editor.exe", "notes.txt", "https://site.example/");
    ticks(9);
    for (const char* setter : {"set_idle_time", "set_app_name", "set_window_title", "set_url_source", "set_ssl_status"}) {
        EXPECT_TRUE(shell.calls_named(setter).empty()) << setter;
    }
    EXPECT_EQ(shell.calls_named("set_support_info").size(), 3u);  // ticks 1, 5 and 9
}

TEST_F(TroubleshootingTest, VisibleItShowsTheApplicationBeforeTheClientsOwnWindow) {
    shell.set_troubleshooting_window_visible(true);
    sample("editor.exe", "notes.txt", "https://site.example/page?session=s-0912#top");
    idle_for(7);
    ticks(1);
    EXPECT_EQ(last("set_app_name"), "editor.exe");
    EXPECT_EQ(last("set_app_version"), "7.1");
    EXPECT_EQ(last("set_window_title"), "notes.txt");
    EXPECT_EQ(last("set_extended_info"), "https://site.example/page");  // no query or fragment
    EXPECT_EQ(last("set_url_source"), "websocket");
    EXPECT_EQ(last("set_debug_log_location"), debug_log_path());
    EXPECT_EQ(last("set_idle_time"), "7");

    shell.clear_records();
    sample("wendlow.exe", "Wendlow Troubleshooting", "");
    idle_for(0);
    ticks(2);
    for (const char* setter : {"set_app_name", "set_window_title", "set_extended_info", "set_url_source"}) {
        EXPECT_TRUE(shell.calls_named(setter).empty()) << setter;
    }
    EXPECT_EQ(shell.calls_named("set_idle_time"), (std::vector<std::string>{"0", "0"}));

    sample("browser.exe", "News", "https://news.example/");
    ticks(1);
    EXPECT_EQ(last("set_app_name"), "browser.exe");
    EXPECT_EQ(last("set_extended_info"), "https://news.example/");
}

TEST_F(TroubleshootingTest, TheConnectionIsTestedEveryTenthRefresh) {
    mock_service& service = mock_service::instance();
    service.reset();
    tests::set_connection_test_address("http://" + service.plain_host() + "/");
    shell.set_troubleshooting_window_visible(true);
    ticks(9);
    EXPECT_TRUE(shell.calls_named("set_ssl_status").empty());
    ticks(1);
    ASSERT_EQ(shell.calls_named("set_ssl_status").size(), 1u);
    const std::string status = last("set_ssl_status");
    EXPECT_EQ(status.rfind("OK (200) \xE2\x80\x94 ", 0), 0u) << status;
    EXPECT_EQ(status.substr(status.size() - 2), "ms") << status;
    const auto sent = service.requests("HEAD", "/");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_TRUE(sent[0].body.empty());

    tests::set_connection_test_address("http://localhost:1/");
    ticks(10);
    EXPECT_EQ(last("set_ssl_status"), "CURLE 7: Couldn't connect to server");
}

TEST_F(TroubleshootingTest, TheConnectionTestGoesThroughTheProxyWithoutCredentialsWhenThePasswordIsEmpty) {
    mock_service& service = mock_service::instance();
    service.reset();
    // The mock's plain port is the proxy: a proxied request names the whole
    // address.
    settings().set_proxy_server("localhost");
    settings().set_proxy_port(std::to_string(service.http_port()));
    settings().set_proxy_username("proxy-user-1");
    tests::set_connection_test_address("http://site.example/");
    EXPECT_EQ(shell.check_connection_status().rfind("OK (404)", 0), 0u);
    const auto sent = service.requests();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].target, "http://site.example/");
    EXPECT_FALSE(sent[0].has_header("Proxy-Authorization"));
}

TEST_F(TroubleshootingTest, TheDebugLogLevelMovesBetweenTheSettingsAndTheCheckBoxes) {
    settings().set_debug_log_level(0x10000 | 0x2 | 0x200 | 0x8000);
    shell.set_troubleshooting_window_visible(true);
    ticks(1);
    EXPECT_EQ(last("set_log_errors_checked"), "true");
    EXPECT_EQ(last("set_log_url_capturing_checked"), "true");
    EXPECT_EQ(last("set_log_user4_checked"), "true");
    EXPECT_EQ(last("set_log_network_checked"), "false");
    EXPECT_EQ(shell.calls_named("on_debug_log_level_changed"), std::vector<std::string>{std::to_string(0x18202)});
    ticks(2);
    EXPECT_EQ(shell.calls_named("on_debug_log_level_changed").size(), 1u);  // only on change

    shell.set_log_errors_checked(false);
    shell.set_log_network_checked(true);
    shell.apply_debug_log_level();
    EXPECT_EQ(settings().get_debug_log_level(), 0x10000 | 0x80 | 0x200 | 0x8000);  // other bits kept
    EXPECT_NE(config_guard::read_file(guard.settings_file()).find(std::to_string(0x18280)), std::string::npos);
}

TEST_F(TroubleshootingTest, TheSupportTextTellsSupportWhatRunsAndSinceWhen) {
    settings().set_application_start_time(now() - one_hour);
    settings().set_last_successful_send(now() - 90 * one_second);
    settings().set_os_username("pat");
    settings().set_computer_name("DESKTOP-7");
    settings().set_platform_version("10.0.19045");
    settings().set_account_key("0123456789");  // 10 characters: too short to show any of it
    settings().set_data_key("data-key-for-the-support-text");
    ASSERT_TRUE(settings().is_activated());
    settings().set_status("Connected", false);
    start_session(25 * one_minute);
    focus.set_block_list({"news.example", "video.example"});
    shell.set_window_title_access("granted");
    ticks(1);
    const std::string text = support_text();
    const std::string t = time_to_simple_string(now());
    const std::vector<std::string> lines = {
        "Current Status: Connected\r\n",
        "Last Successful Send: " + time_to_simple_string(now() - 90 * one_second) + " (00:01:30)\r\n",
        "Application Running Since: " + time_to_simple_string(now() - one_hour) + " (01:00:00) current: " + t + "\r\n",
        "Application Information: 3.4.4.1 ev: ",
        "Thread Information:  ps: ",
        " User Information: pat@DESKTOP-7 : unset\r\n",
        "Feature Channel: stable\r\n",
        "Focus Session Information: (Enabled) with 2 blocked items until: " +
            time_to_simple_string(now() + 25 * one_minute - 250 * 10000) + "\r\n",
        "Platform Version: 10.0.19045\r\n",
        "URL Source: no browser seen yet\r\n",
        "Window Title Access: granted\r\n",
    };
    std::size_t from = 0;
    for (const std::string& line : lines) {
        const std::size_t at = text.find(line, from);
        EXPECT_NE(at, std::string::npos) << line << "\nin:\n" << text;
        if (at != std::string::npos) from = at + line.size();
    }

    settings().set_account_key("0123456789abcdef0123456789ABCDEF");
    FocusManager::UserGlobalState none;
    focus.respondToUGS(none);
    shell.set_window_title_access("");
    ticks(4);
    EXPECT_NE(support_text().find(" User Information: pat@DESKTOP-7 : BCDEF\r\n"), std::string::npos);
    EXPECT_NE(support_text().find("Focus Session Information: (Disabled)\r\n"), std::string::npos);
    EXPECT_EQ(support_text().find("Window Title Access"), std::string::npos);
}

// Every credential the client holds, set at once, and put where the
// troubleshooting data could pick it up: a window title, an address, the
// status line, the user name. None of it reaches the window or support.
TEST_F(TroubleshootingTest, NoKeyTokenOrPasswordReachesTheFieldsOrTheSupportText) {
    const std::vector<std::string> secrets = {"account-key-5b1e0f77c2", "data-key-9d2c44aa01", "team-key-71c0ffee11",
                                              "proxy-user-long-name", "proxy-password-77aa", "mirror-key-0badf00d99"};
    settings().set_account_key(secrets[0]);
    settings().set_data_key(secrets[1]);
    settings().set_enterprise_team_key(secrets[2]);
    settings().set_proxy_username(secrets[3]);
    settings().set_proxy_password_hash(secrets[4]);
    settings().set_mirrored_accounts({{"mirror.example", secrets[5]}});
    std::string everything;
    for (const std::string& secret : secrets) everything += secret + " ";
    sample("browser.exe", "Admin - " + everything, "https://site.example/" + secrets[1] + "?token=launch-token-5511");
    settings().set_status("Refused " + everything, true);
    settings().set_os_username(secrets[3]);
    settings().set_url_source("browser.exe: " + secrets[4]);
    shell.set_troubleshooting_window_visible(true);
    ticks(10);

    std::vector<std::string> shown;
    for (const recorded_call& call : shell.calls()) {
        if (call.operation.rfind("set_", 0) == 0) shown.insert(shown.end(), call.arguments.begin(), call.arguments.end());
    }
    ASSERT_FALSE(support_text().empty());
    for (const std::string& text : shown) {
        for (const std::string& secret : secrets) EXPECT_EQ(text.find(secret), std::string::npos) << secret << " in " << text;
        EXPECT_EQ(text.find("launch-token-5511"), std::string::npos) << text;
    }
    EXPECT_NE(support_text().find("[redacted]"), std::string::npos);
    EXPECT_NE(support_text().find("@" + settings().get_computer_name() + " : f77c2\r\n"), std::string::npos)
        << support_text();  // the key's last five only
}

}  // namespace
}  // namespace tests
}  // namespace wl
