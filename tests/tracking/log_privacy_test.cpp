// What the debug log (which users send to support) holds after a run of
// every exchange with every log bit on: sign-in, uploads the service echoes
// back, pulls, all through a proxy that wants a password, and extension
// hellos whose member names are written with escapes. No key, token,
// password, uploaded content or address query may be in it.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "network/api.h"
#include "support/extension_client.h"
#include "support/fakes/fake_clock.h"
#include "support/focus_session.h"
#include "support/installed.h"
#include "support/network_fixture.h"
#include "support/temp_folder.h"
#include "tracking/extension_server.h"

namespace wl {
namespace tests {
namespace {

namespace API = WLCore::Network::API;
using nlohmann::json;

const std::string team_key = "team-key-secret-5531";
const std::string account_key = "reply-account-key-8812";
const std::string data_key = "reply-data-key-4471";
const std::string token = "launch-token-secret-9931";
const std::string proxy_user = "proxy-user-secret";
const std::string proxy_password = "proxy-password-secret";
const std::string mirror_key = "mirror-account-key-3390";
const std::string uploaded_log = "20240601T120000:2:uploaded \"debug\" line\r\nwith caf\xC3\xA9 and a back\\slash\r\n";
const std::string activity_row = "notepad,DESKTOP-7,,pat,notepad.exe,,1.0,\"activity-row-title\",,1,2\r\n";
const std::string visited = "https://mail.example/inbox?session=address-query-secret#fragment-secret";

class LogPrivacyTest : public network_test {
protected:
    void SetUp() override {
        network_test::SetUp();
        // A connection kept from an earlier test would skip the proxy's ask
        // for credentials.
        network::close_kept_connections();
    }
    void TearDown() override {
        while (extension_server_port() != 0) stop_extension_server();
        network_test::TearDown();
    }

    static mock_reply echoing(int status) {
        mock_reply reply = mock_reply::text("refused: ", status);
        reply.echo_request = true;
        reply.echo_json = true;
        return reply;
    }

    template <typename Call>
    static void may_fail(Call&& call) {
        try {
            call();
        } catch (const WLCore::Network::Exception&) {
        }
    }

    temp_folder files;
};

TEST_F(LogPrivacyTest, WithEveryLogBitOnNoSecretUploadOrAddressQueryReachesTheLog) {
    log_level(0xffffffffu);
    settings->set_account_key("");
    settings->set_data_key("");
    // Every transfer goes through a proxy that asks for credentials.
    mock().allow_tunnel();
    settings->set_proxy_server("127.0.0.1");
    settings->set_proxy_port(std::to_string(mock().http_port()));
    settings->set_proxy_username(proxy_user);
    settings->set_proxy_password_hash(proxy_password);

    // Sign-in with the team key, then with a token the service refuses
    // by echoing it.
    mock().script("POST", "/activate", mock_reply::json({{"account_key", account_key}, {"data_key", data_key}}));
    const API::ActivationResult signed_in = API::perform_activate(team_key);
    ASSERT_EQ(account_key, signed_in.account_key);
    settings->set_account_key(signed_in.account_key);
    settings->set_data_key(signed_in.data_key);
    mock().script("POST", "/wlx/activation", echoing(400));
    may_fail([] { API::activate_with_token(token); });

    // Uploads that the service echoes back, as they were sent and escaped.
    settings->set_mirrored_accounts({{mock().host(), mirror_key}});
    files.write_file("0f1e2d3c-4b5a-4697-8877-665544332211.wlc", activity_row);
    for (const char* endpoint : {"/collect", "/debug_log", "/api/resource/user_client_events"})
        mock().script("POST", endpoint, echoing(400));
    const std::string activity_file = files.file("0f1e2d3c-4b5a-4697-8877-665544332211.wlc");
    may_fail([&] { API::upload_activity_log(activity_file, mock().host(), account_key); });
    may_fail([&] { API::upload_activity_log(activity_file, mock().host(), mirror_key); });
    may_fail([] { API::upload_debug_log(uploaded_log); });
    may_fail([] { API::upload_client_event(data_key, "opened", 1.5, json::object()); });

    // Pulls, one of them echoing.
    mock().script("POST", "/messages", echoing(500));
    API::get_config();
    may_fail([] { API::get_messages(); });
    API::get_alerts();
    API::get_browser_support_list();
    API::get_user_global_states(data_key);
    API::get_unread_web_notifications(data_key);
    EXPECT_FALSE(mock().requests("CONNECT", "localhost:" + std::to_string(mock().https_port())).empty())
        << "the proxy was not used";

    // Extension hellos with escaped member names, and an address with a
    // query and a fragment.
    ASSERT_TRUE(start_extension_server());
    {
        extension_client extension(extension_server_port());
        ASSERT_TRUE(extension.send(R"({"message_id":0,"account\u005fkey":")" + account_key + R"(","protocol_version":1})"));
        EXPECT_EQ(extension.next_message(), R"({"message_id":1,"protocol_version":1,"valid":true})");
        ASSERT_TRUE(extension.send(R"({"message_id":2,"url":")" + visited + R"(","extra":{"acc\u006funt_key":")" +
                                   account_key + R"("}})"));
        ASSERT_TRUE(extension.send(R"({"message_id":0,"account_key":")" + account_key + R"(", broken)"));
        EXPECT_TRUE(extension.hello(account_key).has_value());
        EXPECT_EQ(current_extension_url().url, visited);
    }
    stop_extension_server();

    const std::string text = log_text();
    std::vector<std::string> hidden = {team_key, account_key, data_key, token, proxy_user, proxy_password, mirror_key,
                                       "activity-row-title", "uploaded \\\"debug\\\" line", "with caf",
                                       "address-query-secret", "fragment-secret"};
    for (const std::string& sent : {uploaded_log, activity_row}) {
        hidden.push_back(sent);
        for (const bool ascii : {false, true}) {
            const std::string escaped = json(sent).dump(-1, ' ', ascii);
            hidden.push_back(escaped.substr(1, escaped.size() - 2));
        }
    }
    for (const std::string& value : hidden) EXPECT_EQ(std::string::npos, text.find(value)) << value;
    // The log still tells what happened.
    for (const std::string& line : {std::string("[API::perform_activate]"), std::string("[API:upload_debug_log]"),
                                    std::string("refused: "), std::string("[websocket server] Incoming message: "),
                                    std::string("https://mail.example/inbox\"")})
        EXPECT_NE(std::string::npos, text.find(line)) << line;
}

TEST_F(LogPrivacyTest, ABlockedAddressAndItsBlockPageReachTheLogWithoutTheirQuery) {
    log_level(0xffffffffu);
    installed<fake_clock> clock(16000000000000000LL);
    focus_session session({"mail.example"});

    const std::string page = session.block_page_for(visited);
    ASSERT_NE(std::string::npos, page.find("address-query-secret")) << "the block page names the address it blocks";
    const std::string text = log_text();
    for (const std::string& value : {std::string("address-query-secret"), std::string("fragment-secret")})
        EXPECT_EQ(std::string::npos, text.find(value)) << value;
    EXPECT_NE(std::string::npos, text.find("[FocusManager::shouldBlockURL] url = https://mail.example/inbox\n"));
    EXPECT_NE(std::string::npos, text.find("[FocusManager::shouldBlockURL] redirect_url: "));
}

}  // namespace
}  // namespace tests
}  // namespace wl
