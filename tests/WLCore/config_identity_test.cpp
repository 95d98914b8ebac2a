// The settings object's sign-in state, identity test and status line, with
// a scripted stand-in for the service's sign-in calls.

#include "WLCore/config.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "WLCore/debug_log.h"
#include "WLCore/strings.h"
#include "WLCore/wl_dynamic_structure.h"
#include "support/data_folder_guard.h"

namespace wl {
namespace tests {
namespace {

using outcome = config::sign_in_service::outcome;
using result = config::sign_in_service::result;

result signed_in(const std::string& account_key = "service-account", const std::string& data_key = "") {
    result r;
    r.kind = outcome::signed_in;
    r.account_key = account_key;
    r.data_key = data_key;
    return r;
}

result failed(outcome kind, const std::string& message) {
    result r;
    r.kind = kind;
    r.message = message;
    return r;
}

// Answers each call with the next scripted result and records the calls.
class scripted_service : public config::sign_in_service {
public:
    std::deque<result> answers;
    std::vector<std::string> calls;  // "enterprise:<team key>" or "silent"

    result activate_enterprise(const std::string& team_key) override {
        calls.push_back("enterprise:" + team_key);
        return next();
    }
    result activate_silent() override {
        calls.push_back("silent");
        return next();
    }

private:
    result next() {
        if (answers.empty()) return failed(outcome::failed, "unscripted call");
        result r = answers.front();
        answers.pop_front();
        return r;
    }
};

class ConfigIdentityTest : public ::testing::Test {
protected:
    void SetUp() override {
        config::set_test_instance(settings.get());
        settings->set_debug_log_level(0x1FF);
        settings->set_sign_in_service(service);
    }
    void TearDown() override { config::set_test_instance(nullptr); }

    void hold_keys(const std::string& account_key, const std::string& data_key) {
        settings->set_account_key(account_key);
        settings->set_data_key(data_key);
    }
    static std::string log_text() { return scoped_debug_log::contents(); }
    static bool logged(const std::string& part) { return log_text().find(part) != std::string::npos; }
    // The keys as a fresh object reads them back from the settings file.
    static std::pair<std::string, std::string> saved_keys() {
        std::unique_ptr<config> reader = config::create_for_test();
        reader->load_from_disk(config::settings_file_path());
        return {reader->get_account_key(), reader->get_data_key()};
    }

    data_folder_guard folder;
    scoped_debug_log log{0x2};
    std::unique_ptr<config> settings = config::create_for_test();
    std::shared_ptr<scripted_service> service = std::make_shared<scripted_service>();
};

TEST_F(ConfigIdentityTest, AuthenticatedNeedsBothKeysAndSaysWhichIsMissing) {
    EXPECT_FALSE(settings->is_authenticated());
    EXPECT_TRUE(logged(":256:[config::is_authenticated] No account key\n"));
    hold_keys("account", "");
    debug_log::restart();
    EXPECT_FALSE(settings->is_authenticated());
    EXPECT_TRUE(logged(":256:[config::is_authenticated] No data key\n"));
    hold_keys("", "data");
    EXPECT_FALSE(settings->is_authenticated());
    hold_keys("account", "data");
    EXPECT_TRUE(settings->is_authenticated());
    EXPECT_TRUE(service->calls.empty());
}

TEST_F(ConfigIdentityTest, SuccessfulKeyCheckConfirmsForTheRestOfTheRun) {
    hold_keys("account", "data");
    service->answers = {signed_in("account")};
    EXPECT_TRUE(settings->is_activated());
    EXPECT_EQ(std::vector<std::string>{"silent"}, service->calls);
    EXPECT_EQ(get_string("status_message_activation_success"), settings->get_status_text());
    EXPECT_EQ(0u, settings->get_status_error());
    EXPECT_TRUE(logged(":256:[config::is_activated] sending activate message request.\n"));
    EXPECT_TRUE(logged(":256:[config::is_activated] activate message successful response.\n"));
    EXPECT_TRUE(logged(":256:[config::is_activated] returning: 1\n"));

    debug_log::restart();
    EXPECT_TRUE(settings->is_activated());
    EXPECT_TRUE(settings->is_activated());
    EXPECT_EQ(1u, service->calls.size()) << "no second web call";
    EXPECT_EQ("", log_text()) << "no log line once confirmed";
}

TEST_F(ConfigIdentityTest, RefusedKeySignsTheComputerOut) {
    hold_keys("account", "data");
    settings->set_feature_channel(1);
    settings->save();
    service->answers = {failed(outcome::key_refused, "Your key is not valid")};
    EXPECT_FALSE(settings->is_activated());
    EXPECT_TRUE(logged(":386:[config::is_activated] Caught WLCore::Network::InvalidKey\n"));
    EXPECT_TRUE(logged("[config::is_activated] returning: 0\n"));
    EXPECT_EQ("Your key is not valid", settings->get_status_text());
    EXPECT_EQ(1u, settings->get_status_error());
    EXPECT_EQ("", settings->get_account_key());
    EXPECT_EQ("", settings->get_data_key());
    EXPECT_EQ(0, settings->get_feature_channel());
    EXPECT_FALSE(settings->is_authenticated());
    EXPECT_EQ(std::make_pair(std::string(), std::string()), saved_keys()) << "the sign-out was saved";

    // Signed out: the next check stops before any web call.
    debug_log::restart();
    EXPECT_FALSE(settings->is_activated());
    EXPECT_EQ(1u, service->calls.size());
    EXPECT_TRUE(logged(":256:[config::is_activated] get_account_key() == \"\": return false\n"));
}

TEST_F(ConfigIdentityTest, NetworkFailureLeavesTheSignInUnconfirmedForTheNextCall) {
    hold_keys("account", "data");
    service->answers = {failed(outcome::failed, "Unable to connect"), signed_in("account")};
    EXPECT_FALSE(settings->is_activated());
    EXPECT_TRUE(logged(":386:[config::is_activated] Caught WLCore::Network::Exception\n"));
    EXPECT_EQ("Unable to connect", settings->get_status_text());
    EXPECT_EQ(1u, settings->get_status_error());
    EXPECT_EQ("account", settings->get_account_key()) << "keys stay";
    EXPECT_EQ("data", settings->get_data_key());

    EXPECT_TRUE(settings->is_activated()) << "the next call asks again";
    EXPECT_EQ(2u, service->calls.size());
    EXPECT_EQ(0u, settings->get_status_error());
}

// Stands for a sign-in (or sign-out) on another thread while the key check
// is on its way: the keys change before the answer comes back.
class keys_change_during_check : public config::sign_in_service {
public:
    keys_change_during_check(config& settings, std::string account_key, std::string data_key, result answer)
        : settings_(settings), account_key_(std::move(account_key)), data_key_(std::move(data_key)),
          answer_(std::move(answer)) {}
    result activate_enterprise(const std::string&) override { return failed(outcome::failed, "unscripted call"); }
    result activate_silent() override {
        settings_.set_account_key(account_key_);
        settings_.set_data_key(data_key_);
        return answer_;
    }

private:
    config& settings_;
    std::string account_key_;
    std::string data_key_;
    result answer_;
};

TEST_F(ConfigIdentityTest, RefusalOfOldKeysDoesNotSignOutKeysTakenMeanwhile) {
    hold_keys("old-account", "old-data");
    settings->set_sign_in_service(std::make_shared<keys_change_during_check>(
        *settings, "new-account", "new-data", failed(outcome::key_refused, "Your key is not valid")));
    EXPECT_FALSE(settings->is_activated());
    EXPECT_EQ("new-account", settings->get_account_key());
    EXPECT_EQ("new-data", settings->get_data_key());
    EXPECT_NE("Your key is not valid", settings->get_status_text());
    EXPECT_FALSE(logged("Caught WLCore::Network::InvalidKey"));
}

TEST_F(ConfigIdentityTest, ConfirmationOfOldKeysDoesNotConfirmAfterASignOut) {
    hold_keys("account", "data");
    settings->set_sign_in_service(std::make_shared<keys_change_during_check>(*settings, "", "", signed_in("account")));
    EXPECT_FALSE(settings->is_activated());
    EXPECT_TRUE(logged("[config::is_activated] returning: 0\n"));
    service->answers = {signed_in("account")};
    settings->set_sign_in_service(service);
    hold_keys("account", "data");
    EXPECT_TRUE(settings->is_activated()) << "the keys held now are checked at the next call";
    EXPECT_EQ(1u, service->calls.size());
}

TEST_F(ConfigIdentityTest, MissingDataKeyAsksForReauthenticationWithoutAWebCall) {
    hold_keys("account", "");
    EXPECT_FALSE(settings->is_activated());
    EXPECT_TRUE(service->calls.empty());
    EXPECT_EQ("Wendlow needs to re-authenticate for data access.", settings->get_status_text());
    EXPECT_EQ(1u, settings->get_status_error());
    EXPECT_TRUE(logged(":256:[config::is_activated] get_data_key() == \"\": return false\n"));
}

TEST_F(ConfigIdentityTest, NoKeysAtAllMakeNoWebCall) {
    EXPECT_FALSE(settings->is_activated());
    EXPECT_TRUE(service->calls.empty());
    EXPECT_TRUE(logged("[config::is_activated] get_account_key() == \"\": return false\n"));
}

TEST_F(ConfigIdentityTest, TeamKeySignInStoresBothKeysAndConfirms) {
    settings->set_enterprise_team_key("team");
    service->answers = {signed_in("team-account", "team-data"), signed_in("team-account")};
    EXPECT_TRUE(settings->is_activated());
    EXPECT_EQ("enterprise:team", service->calls.at(0));
    EXPECT_EQ("team-account", settings->get_account_key());
    EXPECT_EQ("team-data", settings->get_data_key());
    EXPECT_EQ(std::make_pair(std::string("team-account"), std::string("team-data")), saved_keys());
    EXPECT_TRUE(settings->is_activated());
}

TEST_F(ConfigIdentityTest, TeamKeySignInWithoutADataKeyIsNotConfirmed) {
    settings->set_enterprise_team_key("team");
    service->answers = {signed_in("team-account", "")};
    EXPECT_FALSE(settings->is_activated());
    EXPECT_EQ("team-account", settings->get_account_key());
    EXPECT_EQ("Wendlow needs to re-authenticate for data access.", settings->get_status_text());
    // Still unconfirmed: every later call checks again.
    EXPECT_FALSE(settings->is_activated());
    EXPECT_TRUE(logged("[config::is_activated] get_data_key() == \"\": return false\n"));
}

TEST_F(ConfigIdentityTest, FailedTeamKeySignInShowsTheMessageAndStops) {
    settings->set_enterprise_team_key("team");
    service->answers = {failed(outcome::key_refused, "Unknown team key")};
    EXPECT_FALSE(settings->is_activated());
    EXPECT_TRUE(logged(":386:[config::is_activated] Caught WLCore::Network::Exception\n"));
    EXPECT_EQ("Unknown team key", settings->get_status_text());
    EXPECT_EQ(1u, settings->get_status_error());
    EXPECT_EQ(1u, service->calls.size());
}

TEST_F(ConfigIdentityTest, TeamKeyIsUnusedWhileAnAccountKeyIsHeld) {
    settings->set_enterprise_team_key("team");
    hold_keys("account", "data");
    service->answers = {signed_in("account")};
    EXPECT_TRUE(settings->is_activated());
    EXPECT_EQ(std::vector<std::string>{"silent"}, service->calls);
}

TEST_F(ConfigIdentityTest, WithoutAServiceTheSignInStaysUnconfirmed) {
    settings->set_sign_in_service(nullptr);
    hold_keys("account", "data");
    EXPECT_FALSE(settings->is_activated());
    EXPECT_EQ("account", settings->get_account_key());
}

TEST_F(ConfigIdentityTest, SetAccountKeyResetsTheChannelOnlyForADifferentKeyAndSaves) {
    settings->set_account_key("first-key");
    settings->set_feature_channel(2);
    settings->set_account_key("first-key");
    EXPECT_EQ(2, settings->get_feature_channel());
    settings->set_account_key("second-key");
    EXPECT_EQ(0, settings->get_feature_channel());
    EXPECT_EQ("second-key", saved_keys().first);
}

TEST_F(ConfigIdentityTest, IdentityChangeIsReportedOnceAgainstTheFirstValuesSeen) {
    hold_keys("account", "data");
    settings->set_os_username("pat");
    settings->set_computer_name("DESKTOP-7");
    EXPECT_FALSE(settings->has_identity_changed()) << "the first test takes the reference";
    EXPECT_TRUE(logged(":16:[config:has_identity_changed]identity has not changed\n"));
    EXPECT_FALSE(settings->has_identity_changed());

    settings->set_os_username("sam");
    EXPECT_TRUE(settings->has_identity_changed());
    EXPECT_TRUE(logged(":4:[config:has_identity_changed]identity has changed!\n"));
    EXPECT_FALSE(settings->has_identity_changed());

    settings->set_computer_name("LAPTOP-2");
    EXPECT_TRUE(settings->has_identity_changed());
    settings->set_account_key("other");
    EXPECT_TRUE(settings->has_identity_changed());
    EXPECT_FALSE(settings->has_identity_changed());
}

TEST_F(ConfigIdentityTest, SetDefaultsMakesTheNextCheckAskTheServiceAgain) {
    hold_keys("account", "data");
    service->answers = {signed_in("account"), signed_in("account")};
    settings->set_update_check_requested(true);
    settings->set_idle_activity_in_front(true);
    EXPECT_TRUE(settings->is_activated());
    settings->set_defaults();
    EXPECT_FALSE(settings->get_update_check_requested());
    EXPECT_FALSE(settings->get_idle_activity_in_front());
    hold_keys("account", "data");
    EXPECT_TRUE(settings->is_activated());
    EXPECT_EQ(2u, service->calls.size());
}

TEST_F(ConfigIdentityTest, LoadingSettingsTakesANewIdentityReference) {
    settings->set_os_username("pat");
    EXPECT_FALSE(settings->has_identity_changed());
    settings->set_os_username("sam");
    settings->load(DynamicStructure::FromJson(nlohmann::json::object()));
    EXPECT_FALSE(settings->has_identity_changed()) << "the copies were cleared by the load";
    settings->set_os_username("kim");
    EXPECT_TRUE(settings->has_identity_changed());
    settings->set_defaults();
    settings->set_os_username("lee");
    EXPECT_FALSE(settings->has_identity_changed()) << "and by set_defaults";
}

TEST_F(ConfigIdentityTest, StatusTextAndErrorFlagAreSetTogether) {
    settings->set_status("Something broke", true);
    EXPECT_EQ("Something broke", settings->get_status_text());
    EXPECT_EQ(1u, settings->get_status_error());
    settings->set_status("All good", false);
    EXPECT_EQ("All good", settings->get_status_text());
    EXPECT_EQ(0u, settings->get_status_error());
}

TEST_F(ConfigIdentityTest, IdentityTextsAndRunTimeValuesAreHeld) {
    settings->set_brand("Acme");
    settings->set_make("x64-based PC");
    settings->set_model("M9");
    settings->set_platform_version("10.0");
    settings->set_current_process_name("chrome.exe");
    settings->set_url_source("Chrome: websocket");
    settings->set_last_push_time(1234);
    settings->set_update_check_requested(true);
    EXPECT_EQ("Acme", settings->get_brand());
    EXPECT_EQ("x64-based PC", settings->get_make());
    EXPECT_EQ("M9", settings->get_model());
    EXPECT_EQ("10.0", settings->get_platform_version());
    EXPECT_EQ("chrome.exe", settings->get_current_process_name());
    EXPECT_EQ("Chrome: websocket", settings->get_url_source());
    EXPECT_EQ(1234, settings->get_last_push_time());
    EXPECT_TRUE(settings->get_update_check_requested());
}

}  // namespace
}  // namespace tests
}  // namespace wl
