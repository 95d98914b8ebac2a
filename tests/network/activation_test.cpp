// The settings object's sign-in test through the real sign-in calls and the
// mock service: confirmed, refused key, network failure, team key.

#include <gtest/gtest.h>

#include <string>

#include "WLCore/strings.h"
#include "network/api.h"
#include "support/network_fixture.h"

namespace wl {
namespace tests {
namespace {

class ActivationTest : public network_test {
protected:
    void SetUp() override {
        network_test::SetUp();
        WLCore::Network::API::install_sign_in_service();
    }
};

TEST_F(ActivationTest, HeldKeysAreConfirmedOnceWithTheService) {
    EXPECT_TRUE(settings->is_activated());
    const auto checks = mock().requests("POST", "/activate");
    ASSERT_EQ(1u, checks.size());
    EXPECT_EQ("account-key-1", checks[0].field("account_key"));
    EXPECT_EQ(nullptr, checks[0].part("enterprise_team_key"));
    EXPECT_EQ(get_string("status_message_activation_success"), settings->get_status_text());

    EXPECT_TRUE(settings->is_activated());
    EXPECT_EQ(1u, mock().requests().size()) << "confirmed: no second call";
}

TEST_F(ActivationTest, RefusedKeySignsOut) {
    mock().script("POST", "/activate",
                  mock_reply::json({{"c", {4, "invalid_key"}}, {"error", "This computer was removed"}}));
    settings->set_feature_channel(1);
    EXPECT_FALSE(settings->is_activated());
    EXPECT_EQ("", settings->get_account_key());
    EXPECT_EQ("", settings->get_data_key());
    EXPECT_EQ(0, settings->get_feature_channel());
    EXPECT_EQ("This computer was removed", settings->get_status_text());
    EXPECT_EQ(1u, settings->get_status_error());

    EXPECT_FALSE(settings->is_activated());
    EXPECT_EQ(1u, mock().requests().size()) << "signed out: no further call";
}

TEST_F(ActivationTest, NetworkFailureStaysUnconfirmedAndTriesAgain) {
    settings->set_url(closed_host());
    EXPECT_FALSE(settings->is_activated());
    EXPECT_EQ(get_string("status_error_internet_unavailable"), settings->get_status_text());
    EXPECT_EQ(1u, settings->get_status_error());
    EXPECT_EQ("account-key-1", settings->get_account_key());

    mock().script("POST", "/activate", mock_reply::json({{"account_key", "A"}}, 503));
    settings->set_url(mock().host());
    EXPECT_FALSE(settings->is_activated()) << "an error status is no confirmation";
    EXPECT_EQ(get_string("status_error_invalid_response"), settings->get_status_text());

    mock().reset();
    EXPECT_TRUE(settings->is_activated());
    EXPECT_EQ(1u, mock().requests("POST", "/activate").size());
}

TEST_F(ActivationTest, TeamKeySignsInAndKeepsBothKeys) {
    settings->set_account_key("");
    settings->set_data_key("");
    settings->set_enterprise_team_key("team-key-7");
    mock().script("POST", "/activate", mock_reply::json({{"account_key", "team-account"}, {"data_key", "team-data"}}));
    EXPECT_TRUE(settings->is_activated());
    const auto calls = mock().requests("POST", "/activate");
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ("team-key-7", calls[0].field("enterprise_team_key"));
    EXPECT_EQ("", calls[0].field("account_key"));
    EXPECT_EQ("team-account", settings->get_account_key());
    EXPECT_EQ("team-data", settings->get_data_key());
}

TEST_F(ActivationTest, TeamKeyReplyWithoutADataKeyIsNotConfirmed) {
    settings->set_account_key("");
    settings->set_data_key("");
    settings->set_enterprise_team_key("team-key-7");
    mock().script("POST", "/activate", mock_reply::json({{"account_key", "team-account"}}));
    EXPECT_FALSE(settings->is_activated());
    EXPECT_EQ("team-account", settings->get_account_key());
    EXPECT_EQ("Wendlow needs to re-authenticate for data access.", settings->get_status_text());
    EXPECT_FALSE(settings->is_activated()) << "still unconfirmed";
}

TEST_F(ActivationTest, TwoFactorRequestIsAFailureThatKeepsTheKeys) {
    mock().script("POST", "/activate", mock_reply::json({{"c", {5, "2fa"}}, {"error", "Code needed"}}));
    EXPECT_FALSE(settings->is_activated());
    EXPECT_EQ("Code needed", settings->get_status_text());
    EXPECT_EQ("account-key-1", settings->get_account_key());
}

}  // namespace
}  // namespace tests
}  // namespace wl
