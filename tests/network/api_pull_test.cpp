// The five read calls against the mock: hosts, paths, forms and headers,
// how each reply is read, and that a reply of the wrong kind or shape is a
// ParseError (or the documented default), never a crash.

#include "network/api.h"

#include <gtest/gtest.h>

#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "support/network_fixture.h"

namespace wl {
namespace tests {
namespace {

using namespace WLCore::Network;
using nlohmann::json;

const std::vector<std::string> common_fields = {"account_key", "computer_name", "os_username",
                                                "client_version", "os_id", "data_version"};

class ApiPullTest : public network_test {
protected:
    // The one request of an endpoint, after checking there was exactly one.
    mock_request only(const std::string& method, const std::string& path) {
        const auto sent = mock().requests(method, path);
        EXPECT_EQ(sent.size(), 1u) << method << " " << path;
        return sent.empty() ? mock_request() : sent.front();
    }
};

TEST_F(ApiPullTest, FormCallsSendTheCommonFormAndAcceptToTheirHosts) {
    settings->set_api_url(mock().host());
    settings->set_url(mock().loopback_host());
#if defined(_WIN32)
    // Schannel under wine takes the certificate for "localhost" only.
    settings->set_url(mock().host());
#endif
    API::get_config();
    API::get_messages();
    API::get_alerts();
    API::get_released_client_version();

    const struct {
        std::string path;
        std::vector<std::string> extra;
        std::string host;
    } cases[] = {{"/config", {}, settings->get_api_url()},
                 {"/messages", {}, settings->get_api_url()},
                 {"/api/alerts", {}, settings->get_url()},
                 {"/client_version/wlx", {"environment"}, settings->get_url()}};
    for (const auto& one : cases) {
        const mock_request request = only("POST", one.path);
        EXPECT_EQ(request.header("Host"), one.host) << one.path;
        std::vector<std::string> fields = common_fields;
        fields.insert(fields.end(), one.extra.begin(), one.extra.end());
        EXPECT_EQ(request.part_names(), fields) << one.path;
        EXPECT_EQ(request.field("account_key"), "account-key-1") << one.path;
        EXPECT_EQ(request.field("client_version"), "3.4.4.1") << one.path;
        EXPECT_EQ(request.header("Accept"), "application/json") << one.path;
        EXPECT_FALSE(request.has_header("Authorization")) << one.path;
    }
    EXPECT_EQ(only("POST", "/client_version/wlx").field("environment"), "1");
}

TEST_F(ApiPullTest, ConfigAndMessagesUseTheApiHostOnlyWhenItIsSet) {
    settings->set_api_url(closed_host());
    EXPECT_THROW(API::get_config(), CurlError);
    EXPECT_THROW(API::get_messages(), CurlError);
    // Alerts always go to the web host.
    EXPECT_NO_THROW(API::get_alerts());
    settings->set_api_url(std::string());
    EXPECT_NO_THROW(API::get_config());
    EXPECT_NO_THROW(API::get_messages());
}

TEST_F(ApiPullTest, ConfigGivesTheConfigMemberOrNilWithoutIt) {
    mock().script("POST", "/config", mock_reply::json({{"config", {{"scan_interval", 2}, {"url", "x.example"}}}}));
    const DynamicStructure config = API::get_config();
    ASSERT_TRUE(config.IsStructure());
    EXPECT_EQ(config.FindMember("scan_interval").AsInteger(), 2);
    EXPECT_EQ(config.FindMember("url").AsString(), "x.example");

    for (const json& reply : {json::object(), json::array(), json(7)}) {
        mock().script("POST", "/config", mock_reply::json(reply));
        EXPECT_TRUE(API::get_config().IsNil()) << reply.dump();
    }
}

TEST_F(ApiPullTest, MessagesGiveCodesInOrderAndTheFirstGlobalState) {
    mock().script("POST", "/messages",
                  mock_reply::json({{"messages", {7, 3, 7}},
                                    {"global_state",
                                     {{{"state_type", 2}, {"expiration", 1800000000}, {"strict_focus", true}},
                                      {{"state_type", 1}}}}}));
    const API::MessagesResult result = API::get_messages();
    EXPECT_EQ(result.messages, (std::vector<std::int32_t>{7, 3, 7}));
    EXPECT_EQ(result.global_state.state_type, 2);
    EXPECT_EQ(result.global_state.expiration.value_or(0), 1800000000);
    EXPECT_TRUE(result.global_state.strict_focus);

    for (const json& reply : {json{{"messages", json::array()}, {"global_state", json::array()}},
                              json{{"messages", json::array()}}, json{{"messages", {1}}, {"global_state", nullptr}}}) {
        mock().script("POST", "/messages", mock_reply::json(reply));
        const API::MessagesResult empty = API::get_messages();
        EXPECT_EQ(empty.global_state.state_type, 0) << reply.dump();
        EXPECT_EQ(empty.global_state.raw_json, "{\"state_type\": 0}") << reply.dump();
    }
}

// Replies of the wrong kind or shape for each call: every one a ParseError.
TEST_F(ApiPullTest, RepliesOfTheWrongShapeAreParseErrors) {
    const struct {
        std::string path;
        json reply;
    } cases[] = {
        {"/messages", {{"messages", {1, "7"}}}},
        {"/messages", {{"messages", {{"code", 7}}}}},
        {"/messages", {{"messages", json::object()}}},
        {"/messages", {{"messages", nullptr}}},
        {"/messages", json::object()},
        {"/messages", json::array({1, 2})},
        {"/messages", {{"messages", json::array()}, {"global_state", {{"state_type", 2}}}}},
        {"/messages", {{"messages", json::array()}, {"global_state", {"state"}}}},
        {"/messages", {{"messages", json::array()}, {"global_state", {{{"state_type", "2"}}}}}},
        {"/messages", {{"messages", json::array()}, {"global_state", {{{"state_type", 3}}}}}},
        {"/api/alerts", {{"alerts", {"one", 2}}}},
        {"/api/alerts", {{"alerts", "one"}}},
        {"/api/alerts", json::object()},
        {"/client_version/wlx", {{"current_client_version", {{"major", 3}, {"minor", 4}, {"revision", 4}}}}},
        {"/client_version/wlx",
         {{"current_client_version", {{"major", "3"}, {"minor", 4}, {"revision", 4}, {"build", 1}}}}},
        {"/client_version/wlx", {{"current_client_version", {3, 4, 4, 1}}}},
        {"/client_version/wlx", {{"current_client_version", "3.4.4.1"}}},
        {"/client_version/wlx", json::object()},
    };
    for (const auto& one : cases) {
        mock().reset();
        mock().script("POST", one.path, mock_reply::json(one.reply));
        const std::string what = one.path + " " + one.reply.dump();
        if (one.path == "/messages") {
            EXPECT_THROW(API::get_messages(), ParseError) << what;
        } else if (one.path == "/api/alerts") {
            EXPECT_THROW(API::get_alerts(), ParseError) << what;
        } else {
            EXPECT_THROW(API::get_released_client_version(), ParseError) << what;
        }
    }
    EXPECT_TRUE(logged("[puller::get_messages] Caught nlohmann::json::exception: "));
}

// A reply's number becomes an int only when it is an integer in range: a
// float (even a whole one) or a larger number would convert to nonsense
// (or, for 1e300, undefined behaviour).
TEST_F(ApiPullTest, NumbersThatAreNo32BitIntegerAreParseErrors) {
    const std::string numbers[] = {"1e300", "-1e300", "2.0", "1.5", "2147483648", "-2147483649",
                                   "18446744073709551615", "99999999999999999999"};
    for (const std::string& number : numbers) {
        mock().script("POST", "/messages",
                      mock_reply::text(R"({"messages":[1,)" + number + "]}", 200, "application/json"));
        EXPECT_THROW(API::get_messages(), ParseError) << number;
        mock().script("POST", "/client_version/wlx",
                      mock_reply::text(R"({"current_client_version":{"major":3,"minor":)" + number +
                                           R"(,"revision":4,"build":1}})",
                                       200, "application/json"));
        EXPECT_THROW(API::get_released_client_version(), ParseError) << number;
    }
    mock().script("POST", "/messages",
                  mock_reply::text(R"({"messages":[2147483647,-2147483648,0]})", 200, "application/json"));
    EXPECT_EQ(API::get_messages().messages,
              (std::vector<std::int32_t>{std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::min(), 0}));
}

TEST_F(ApiPullTest, UnreadableRepliesAreParseErrorsLoggedWithTheCatchTag) {
    log_level(0x182);
    const struct {
        std::string method;
        std::string path;
        std::string tag;
    } cases[] = {
        {"POST", "/config", "[API::get_config]"},
        {"POST", "/messages", "[puller::get_messages]"},
        {"POST", "/api/alerts", "[API::get_alerts]"},
        {"POST", "/client_version/wlx", "[API::get_released_client_version]"},
        {"GET", "/api/client_browser_support", "[API::get_browser_support_list]"},
    };
    for (const auto& one : cases) {
        mock().script(one.method, one.path, mock_reply::text("<html>captive portal</html>"));
    }
    EXPECT_THROW(API::get_config(), ParseError);
    EXPECT_THROW(API::get_messages(), ParseError);
    EXPECT_THROW(API::get_alerts(), ParseError);
    EXPECT_THROW(API::get_released_client_version(), ParseError);
    EXPECT_THROW(API::get_browser_support_list(), ParseError);
    for (const auto& one : cases) {
        EXPECT_TRUE(logged(one.tag + " Caught nlohmann::json::exception: ")) << one.tag;
    }
    EXPECT_TRUE(logged("[API:get_config]"));
    EXPECT_TRUE(logged("[API:get_browser_support_list]"));
}

TEST_F(ApiPullTest, ServiceErrorArrayAndStatusFailTheFourFormCalls) {
    const std::vector<std::string> paths = {"/config", "/messages", "/api/alerts", "/client_version/wlx"};
    for (const std::string& path : paths) {
        mock().script("POST", path, mock_reply::json({{"c", {4, "key"}}, {"error", "Key refused"}}));
    }
    EXPECT_THROW(API::get_config(), InvalidKey);
    EXPECT_THROW(API::get_messages(), InvalidKey);
    EXPECT_THROW(API::get_alerts(), InvalidKey);
    EXPECT_THROW(API::get_released_client_version(), InvalidKey);

    for (const std::string& path : paths) {
        mock().script("POST", path, mock_reply::json({{"c", {5, "2fa"}}, {"message", "Code"}}));
    }
    EXPECT_THROW(API::get_messages(), TwoFactorRequired);

    for (const std::string& path : paths) {
        mock().script("POST", path, mock_reply::json(json::object(), 500));
    }
    try {
        API::get_alerts();
        ADD_FAILURE() << "no UnexpectedHTTPCode";
    } catch (const UnexpectedHTTPCode& error) {
        EXPECT_EQ(error.status_code, 500);
    }
    EXPECT_THROW(API::get_config(), UnexpectedHTTPCode);
    EXPECT_THROW(API::get_released_client_version(), UnexpectedHTTPCode);
}

TEST_F(ApiPullTest, AlertsAreSplitIntoTextAndLinkInOrder) {
    const struct {
        std::string text;
        std::string message;
        std::string link;
    } cases[] = {
        {"New report `https://app.example/r/1` is ready", "New report  is ready", "https://app.example/r/1"},
        {"A`https://x.example/`B", "AB", "https://x.example/"},
        // The first and the last backquote bound the link.
        {"A`https://x.example/`mid`B", "AB", "https://x.example/`mid"},
        {"one `https://x.example/ backquote", "one `https://x.example/ backquote", ""},
        {"no scheme `x.example` here", "no scheme `x.example` here", ""},
        {"``", "``", ""},
        {"plain", "plain", ""},
        {"", "", ""},
    };
    json texts = json::array();
    for (const auto& one : cases) texts.push_back(one.text);
    mock().script("POST", "/api/alerts", mock_reply::json({{"alerts", texts}}));
    log_level(0x80);
    const API::AlertsResult result = API::get_alerts();
    ASSERT_EQ(result.alerts.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(result.alerts[i].message, cases[i].message) << cases[i].text;
        EXPECT_EQ(result.alerts[i].link, cases[i].link) << cases[i].text;
    }
    EXPECT_TRUE(logged("[API::get_alerts] Raw alert: A`https://x.example/`B"));
    EXPECT_TRUE(logged("[API::get_alerts] Final Alert message: AB url: https://x.example/"));
}

TEST_F(ApiPullTest, ReleasedVersionReadsItsFourNumbers) {
    mock().script("POST", "/client_version/wlx",
                  mock_reply::json({{"current_client_version",
                                     {{"major", 3}, {"minor", 5}, {"revision", 0}, {"build", 12}, {"notes", "x"}}}}));
    const API::ClientVersion version = API::get_released_client_version();
    EXPECT_EQ(version.major, 3);
    EXPECT_EQ(version.minor, 5);
    EXPECT_EQ(version.revision, 0);
    EXPECT_EQ(version.build, 12);
}

TEST_F(ApiPullTest, BrowserSupportIsAGetWithItsQueryAndNoFormGivingTheWholeTable) {
    const json table = {{"chrome", {{"process_name", "chrome"}, {"paths", {{{"id", "websocket"}}}}}},
                        {"firefox", {{"process_name", "firefox"}, {"paths", {{{"id", "dde"}}}}}}};
    mock().script("GET", "/api/client_browser_support", mock_reply::json(table));
    const DynamicStructure result = API::get_browser_support_list();
    EXPECT_EQ(result.FindMember("firefox").FindMember("process_name").AsString(), "firefox");
    const mock_request request = only("GET", "/api/client_browser_support");
    EXPECT_EQ(request.query, "os_id=1&browser_support_version=1");
    EXPECT_EQ(request.header("Accept"), "application/json");
    EXPECT_FALSE(request.multipart);
    EXPECT_TRUE(request.body.empty());

    // No error-array check here: a reply holding one is a table like any other.
    mock().script("GET", "/api/client_browser_support", mock_reply::json({{"c", {4, "key"}}, {"error", "x"}}));
    EXPECT_NO_THROW(API::get_browser_support_list());
    mock().script("GET", "/api/client_browser_support", mock_reply::json(json::object(), 404));
    EXPECT_THROW(API::get_browser_support_list(), UnexpectedHTTPCode);
}

}  // namespace
}  // namespace tests
}  // namespace wl
