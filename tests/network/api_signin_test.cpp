// The two sign-in calls against the mock: what they send, how they read the
// reply, how they fail, and that no key, token or body reaches the log.

#include "network/api.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "WLCore/strings.h"
#include "support/network_fixture.h"
#include "platform/version.h"

namespace wl {
namespace tests {
namespace {

using namespace WLCore::Network;
using nlohmann::json;

const std::vector<std::string> silent_form = {"account_key",    "computer_name",   "os_username",
                                              "client_version", "os_id",           "data_version",
                                              "computer[brand]", "computer[make]", "computer[model]",
                                              "computer[platform_version]"};

class SignInTest : public network_test {};

TEST_F(SignInTest, FormSignInWithATeamKeySendsTheIdentityThenTheKey) {
    mock().script("POST", "/activate", mock_reply::json({{"account_key", "new-key"}, {"data_key", "new-data"}}));
    const API::ActivationResult result = API::perform_activate("team-key-9");
    EXPECT_EQ("new-key", result.account_key);
    EXPECT_EQ("new-data", result.data_key);
    EXPECT_EQ("", result.after_activation_path);

    const auto records = mock().requests("POST", "/activate");
    ASSERT_EQ(1u, records.size());
    const mock_request& sent = records[0];
    std::vector<std::string> expected = silent_form;
    expected.push_back("enterprise_team_key");
    EXPECT_EQ(expected, sent.part_names());
    EXPECT_EQ("account-key-1", sent.field("account_key"));
    EXPECT_EQ("DESKTOP-7", sent.field("computer_name"));
    EXPECT_EQ("pat", sent.field("os_username"));
    EXPECT_EQ("Acme", sent.field("computer[brand]"));
    EXPECT_EQ("x64-based PC", sent.field("computer[make]"));
    EXPECT_EQ("Model 9", sent.field("computer[model]"));
    EXPECT_EQ("10.0.19045", sent.field("computer[platform_version]"));
    EXPECT_EQ("team-key-9", sent.field("enterprise_team_key"));
    EXPECT_EQ("application/json", sent.header("Accept"));
    EXPECT_EQ(mock().host(), sent.header("Host"));
}

TEST_F(SignInTest, SilentFormSendsOnlyTheCommonAndIdentityFields) {
    EXPECT_EQ("mock-account-key", API::activate_silent());
    EXPECT_EQ(silent_form, mock().requests("POST", "/activate").at(0).part_names());
}

TEST_F(SignInTest, EnterpriseSignInGivesTheAccountKey) {
    mock().script("POST", "/activate", mock_reply::json({{"account_key", "team-account"}}));
    EXPECT_EQ("team-account", API::activate_enterprise("tk"));
    EXPECT_EQ("tk", mock().requests("POST", "/activate").at(0).field("enterprise_team_key"));
}

TEST_F(SignInTest, SignInGoesToTheWebHostNotTheApiHost) {
    settings->set_api_url(closed_host());
    EXPECT_NO_THROW(API::activate_silent());
    EXPECT_NO_THROW(API::activate_with_token("t"));
    EXPECT_EQ(2u, mock().requests().size());
}

TEST_F(SignInTest, TokenSignInSendsExactlyTheSortedJsonBody) {
    mock().script("POST", "/wlx/activation",
                  mock_reply::json({{"account_key", "A"}, {"data_key", "D"}, {"after_activation_path", "/welcome"}}));
    const API::ActivationResult result = API::activate_with_token("tok-123");
    EXPECT_EQ("A", result.account_key);
    EXPECT_EQ("D", result.data_key);
    EXPECT_EQ("/welcome", result.after_activation_path);

    const mock_request sent = mock().requests("POST", "/wlx/activation").at(0);
    EXPECT_EQ(R"({"client_version":")" + std::string(wl::client_version) + R"(","computer":{"brand":"Acme","make":"x64-based PC","model":"Model 9",)"
              R"("platform_version":"10.0.19045"},"computer_name":"DESKTOP-7","os_id":"1","os_username":"pat",)"
              R"("token":"tok-123"})",
              sent.body);
    EXPECT_FALSE(sent.multipart);
    EXPECT_EQ("application/json", sent.header("Accept"));
    EXPECT_EQ("application/json", sent.header("Content-Type"));
    const auto names = sent.header_names();
    const auto accept = std::find(names.begin(), names.end(), "Accept");
    const auto content_type = std::find(names.begin(), names.end(), "Content-Type");
    EXPECT_LT(accept, content_type);
}

TEST_F(SignInTest, TokenBodyEscapesTextsAsJson) {
    settings->set_computer_name("PC \"7\"\\");
    API::activate_with_token("a\"b");
    const json body = mock().requests("POST", "/wlx/activation").at(0).json_body();
    EXPECT_EQ("PC \"7\"\\", body["computer_name"]);
    EXPECT_EQ("a\"b", body["token"]);
}

struct reply_row {
    const char* body;
    bool parse_error;
    const char* account_key;
    const char* data_key;
    const char* after_path;
};

const reply_row reply_rows[] = {
    {R"({"account_key":"A"})", false, "A", "", ""},
    {R"({"account_key":"A","data_key":"D","after_activation_path":"/next?x=1"})", false, "A", "D", "/next?x=1"},
    {R"({"account_key":"A","after_activation_path":42})", false, "A", "", ""},
    {R"({"account_key":"A","after_activation_path":null})", false, "A", "", ""},
    {R"({"account_key":"A","after_activation_path":"//evil.example/x"})", false, "A", "", ""},
    {R"({"account_key":"A","after_activation_path":"https://evil.example/"})", false, "A", "", ""},
    {R"({"account_key":"A","after_activation_path":"/x@evil.example"})", false, "A", "", ""},
    {R"({"account_key":"A","data_key":7})", true, "", "", ""},
    {R"({"account_key":"A","data_key":null})", true, "", "", ""},
    {R"({"account_key":5})", true, "", "", ""},
    {R"({"account_key":""})", true, "", "", ""},
    {R"({"data_key":"D"})", true, "", "", ""},
    {R"([])", true, "", "", ""},
    {R"("A")", true, "", "", ""},
    {R"(not json)", true, "", "", ""},
    {R"()", true, "", "", ""},
};

TEST_F(SignInTest, BothCallsTypeTheReplyTheSameWay) {
    for (const bool token : {false, true}) {
        const std::string path = token ? "/wlx/activation" : "/activate";
        for (const auto& row : reply_rows) {
            mock().script("POST", path, mock_reply::text(row.body, 200, "application/json"));
            try {
                const API::ActivationResult result =
                    token ? API::activate_with_token("t") : API::perform_activate(std::string());
                EXPECT_FALSE(row.parse_error) << path << " " << row.body;
                EXPECT_EQ(row.account_key, result.account_key) << row.body;
                EXPECT_EQ(row.data_key, result.data_key) << row.body;
                EXPECT_EQ(row.after_path, result.after_activation_path) << row.body;
            } catch (const ParseError& error) {
                EXPECT_TRUE(row.parse_error) << path << " " << row.body;
                EXPECT_EQ(get_string("status_error_invalid_response"), error.message);
            }
        }
    }
}

TEST_F(SignInTest, JsonFailuresLogTheFormSignInCatchTag) {
    log_level(0x182);
    mock().script("POST", "/wlx/activation", mock_reply::json({{"data_key", "D"}}));
    EXPECT_THROW(API::activate_with_token("t"), ParseError);
    EXPECT_TRUE(logged(":386:[API::perform_activate] Caught nlohmann::json::exception: "));
    EXPECT_TRUE(logged(":384:[API::activate_with_token]\n"));
}

TEST_F(SignInTest, FormSignInPassesTheServicesErrorArrayOn) {
    mock().script("POST", "/activate", mock_reply::json({{"c", {4, "key"}}, {"error", "Key refused"}}));
    try {
        API::activate_silent();
        FAIL() << "no exception";
    } catch (const InvalidKey& error) {
        EXPECT_EQ("Key refused", error.message);
    }
    mock().script("POST", "/activate", mock_reply::json({{"c", {5, "2fa"}}, {"message", "Code needed"}}));
    EXPECT_THROW(API::activate_enterprise("tk"), TwoFactorRequired);
    mock().script("POST", "/activate",
                  mock_reply::json({{"c", {2, "x"}}, {"error", "Busy"}, {"account_key", "A"}}));
    try {
        API::perform_activate(std::string());
        FAIL() << "no exception";
    } catch (const InvalidKey&) {
        FAIL() << "code 2 is no refused key";
    } catch (const Exception& error) {
        EXPECT_EQ("Busy", error.message);
    }
}

TEST_F(SignInTest, TokenSignInDoesNotReadTheErrorArray) {
    mock().script("POST", "/wlx/activation",
                  mock_reply::json({{"c", {4, "key"}}, {"error", "Key refused"}, {"account_key", "A"}}));
    EXPECT_EQ("A", API::activate_with_token("t").account_key);
}

TEST_F(SignInTest, StatusOtherThan200FailsBothCalls) {
    for (const int status : {201, 401, 500}) {
        mock().script("POST", "/activate", mock_reply::json({{"account_key", "A"}}, status));
        mock().script("POST", "/wlx/activation", mock_reply::json({{"account_key", "A"}}, status));
        try {
            API::perform_activate("tk");
            ADD_FAILURE() << status;
        } catch (const UnexpectedHTTPCode& error) {
            EXPECT_EQ(status, error.status_code);
        }
        try {
            API::activate_with_token("t");
            ADD_FAILURE() << status;
        } catch (const UnexpectedHTTPCode& error) {
            EXPECT_EQ(status, error.status_code);
        }
    }
}

TEST_F(SignInTest, TransportFailureIsACurlError) {
    settings->set_url(closed_host());
    EXPECT_THROW(API::activate_silent(), CurlError);
    EXPECT_THROW(API::activate_with_token("t"), CurlError);
}

// Every log bit on, verbose libcurl included, proxy credentials set: the
// log of a whole set of sign-ins holds none of the secrets in any form.
TEST_F(SignInTest, NoKeyTokenOrBodyReachesTheLogWithEveryBitOn) {
    log_level(0xFFFFFFFF);
    settings->set_account_key("held-account-secret");
    settings->set_data_key("held-data-secret");
    settings->set_enterprise_team_key("held-team-secret");
    const json reply = {{"account_key", "reply-account-secret"},
                        {"data_key", "reply-data-secret"},
                        {"after_activation_path", "/after-path-secret"}};
    mock().script("POST", "/activate", mock_reply::json(reply));
    mock().script("POST", "/wlx/activation", mock_reply::json(reply));

    API::perform_activate("given-team-secret");
    API::activate_silent();
    API::activate_enterprise("given-team-secret");
    API::activate_with_token("token-secret");

    // Failures log more: an error status, a broken reply, a refused key.
    mock().script("POST", "/wlx/activation", mock_reply::text("{\"account_key\":\"broken-secret", 200));
    EXPECT_THROW(API::activate_with_token("token-secret"), ParseError);
    mock().script("POST", "/wlx/activation", mock_reply::text("status-body-secret", 500));
    EXPECT_THROW(API::activate_with_token("token-secret"), UnexpectedHTTPCode);
    mock().script("POST", "/activate", mock_reply::json({{"c", {4, "x"}}, {"error", "refused"},
                                                         {"account_key", "refused-reply-secret"}}));
    EXPECT_THROW(API::perform_activate("given-team-secret"), InvalidKey);

    // The mock really got them.
    EXPECT_EQ("given-team-secret", mock().requests("POST", "/activate").at(0).field("enterprise_team_key"));
    EXPECT_EQ("held-account-secret", mock().requests("POST", "/activate").at(0).field("account_key"));

    const std::string text = log_text();
    EXPECT_NE(std::string::npos, text.find("[API::perform_activate]"));
    EXPECT_NE(std::string::npos, text.find("to host localhost left intact")) << "verbose libcurl was on";
    EXPECT_NE(std::string::npos, text.find("[network:request:get_response] _body [redacted]"));
    for (const char* secret :
         {"held-account-secret", "held-data-secret", "held-team-secret", "reply-account-secret", "reply-data-secret",
          "after-path-secret", "given-team-secret", "token-secret", "broken-secret", "status-body-secret",
          "refused-reply-secret", "\"token\"", "\"computer_name\""})
        EXPECT_EQ(std::string::npos, text.find(secret)) << secret << "\n" << text;
}

}  // namespace
}  // namespace tests
}  // namespace wl
