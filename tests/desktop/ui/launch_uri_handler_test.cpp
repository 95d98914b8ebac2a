// What "wendlow://" links do: the token as the log shows it (any letter
// case, repeated and malformed pairs), the parser's rules, the handler's
// exact scheme and paths, and the sign-in against the local mock, which asks
// first when the computer is already signed in to an account.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "desktop/ui/launch_uri_handler.h"
#include "network/request.h"
#include "support/mock_service.h"
#include "support/recording_shell.h"
#include "support/ui_logic_fixture.h"

namespace wl {
namespace tests {
namespace {

class LaunchUriTest : public ui_logic_test<recording_shell> {
protected:
    std::vector<std::int32_t> queued_kinds() {
        std::vector<std::int32_t> kinds;
        for (ui_event event = shell.pop_event(); event.kind != UI_EVENT_NONE; event = shell.pop_event()) {
            kinds.push_back(event.kind);
        }
        return kinds;
    }
};

struct redaction_case {
    std::string text;
    std::string shown;
};

TEST(LaunchUriForLog, EveryTokenValueIsRedactedWhateverItsCaseOrShape) {
    const std::vector<redaction_case> cases = {
        {"wendlow://activate?token=s3cret", "wendlow://activate?token=[redacted]"},
        {"wendlow://activate/?TOKEN=s3cret&next=/home", "wendlow://activate/?TOKEN=[redacted]&next=/home"},
        {"wendlow://activate?ToKeN=one&token=two&x=1", "wendlow://activate?ToKeN=[redacted]&token=[redacted]&x=1"},
        // Malformed pairs lose everything up to the next pair.
        {"wendlow://activate?token=a=b&x=1", "wendlow://activate?token=[redacted]&x=1"},
        {"wendlow://activate?token==s3cret", "wendlow://activate?token=[redacted]"},
        {"wendlow://activate?token=token=s3cret&y", "wendlow://activate?token=[redacted]&y"},
        // The parser reads a "#" as part of the value: so does the redaction.
        {"wendlow://activate?token=s3cret#frag&z", "wendlow://activate?token=[redacted]&z"},
        // A pair anywhere, also where no parser would look for one.
        {"activate?xtoken=s3cret", "activate?xtoken=[redacted]"},
        {"WENDLOW://ACTIVATE/TOKEN=s3cret", "WENDLOW://ACTIVATE/TOKEN=[redacted]"},
        {"token=", "token=[redacted]"},
        {"wendlow://activate?token", "wendlow://activate?token"},
        {"wendlow://assistant/open", "wendlow://assistant/open"},
        {"", ""},
    };
    for (const redaction_case& one : cases) EXPECT_EQ(launch_uri_for_log(one.text), one.shown) << one.text;
}

struct parse_case {
    std::string url;
    std::string token;
    std::string logged;  // a line the parser writes for it
};

TEST_F(LaunchUriTest, TheParserFindsTheFirstWellFormedTokenPairOfTheActivatePath) {
    const std::string pair_error = "activation error: param_pair does not include a key and value. url: ";
    const std::string success = "activation: successfully parsed activation token.";
    const std::vector<parse_case> cases = {
        {"wendlow://activate?token=T0k3n-1", "T0k3n-1", success},
        {"wendlow://activate/?token=T0k3n-2", "T0k3n-2", success},
        {"wendlow://activate?source=web&token=T0k3n-3", "T0k3n-3", success},
        {"wendlow://activate?token=T0k3n-4&token=T0k3n-5", "T0k3n-4", success},
        // A value with a further "=" is refused; a later good pair is found.
        {"wendlow://activate?token=T0k3n-6=x&token=T0k3n-7", "T0k3n-7",
         pair_error + "activate?token=[redacted]&token=[redacted]"},
        {"wendlow://activate?&&token=T0k3n-8", "T0k3n-8", pair_error},
        // Taken as it stands: no percent-decoding.
        {"wendlow://activate?token=T0k3n%209", "T0k3n%209", success},
        {"wendlow://activate?token=", "", success},
        {"wendlow://activate?token", "", pair_error + "activate?token"},
        {"wendlow://activate?Token=T0k3n-10", "", ""},
        {"wendlow://activate//?token=T0k3n-11", "",
         "activation error: path is not equal to `activate`. url: activate//?token=[redacted]"},
        {"wendlow://activateX?token=T0k3n-12", "",
         "activation error: path is not equal to `activate`. url: activateX?token=[redacted]"},
        {"wendlow://activate", "", "activation error: could not find `?`. url: activate"},
        {"WENDLOW://activate?token=T0k3n-13", "",
         "activation error: could not find `wendlow://`. url: WENDLOW://activate?token=[redacted]"},
    };
    for (const parse_case& one : cases) {
        guard.clear_log();
        EXPECT_EQ(parse_activation_url(one.url), one.token) << one.url;
        EXPECT_TRUE(logged("activation: about to parse url. url: " + launch_uri_for_log(one.url))) << one.url;
        EXPECT_TRUE(one.logged.empty() || logged(one.logged)) << one.url << "\n" << guard.log_text();
        EXPECT_FALSE(logged("T0k3n")) << one.url << "\n" << guard.log_text();
    }
}

struct handler_case {
    std::string uri;
    bool recognised;
    std::vector<std::int32_t> queued;
    std::string logged;
};

TEST_F(LaunchUriTest, OnlyTheExactSchemeAndTheThreePathsAreTaken) {
    const std::string not_ours = "handle_wendlow_uri error: not a path of the client's links. uri: ";
    const std::string no_scheme = "handle_wendlow_uri error: could not find `wendlow://`. uri: ";
    const std::vector<handler_case> cases = {
        {"wendlow://assistant/open", true, {UI_EVENT_SHOW_ASSISTANT}, ""},
        {"wendlow://assistant/open/", true, {UI_EVENT_SHOW_ASSISTANT}, ""},
        {"wendlow://assistant/open?from=web", true, {UI_EVENT_SHOW_ASSISTANT}, ""},
        {"wendlow://assistant/focus", true, {UI_EVENT_OPEN_FOCUS_SESSION}, ""},
        {"wendlow://assistant/focus#now", true, {UI_EVENT_OPEN_FOCUS_SESSION}, ""},
        // A sign-in link without a usable token is recognised and does nothing.
        {"wendlow://activate?token=", true, {}, "activation: about to parse url."},
        {"wendlow://activate/?other=1", true, {}, "activation: about to parse url."},
        {"wendlow://assistant", false, {}, not_ours + "wendlow://assistant"},
        {"wendlow://assistant/", false, {}, not_ours + "wendlow://assistant/"},
        {"wendlow://assistant/openx", false, {}, not_ours + "wendlow://assistant/openx"},
        {"wendlow://assistant/focus/../../x", false, {}, not_ours + "wendlow://assistant/focus/../../x"},
        {"wendlow://Assistant/Open", false, {}, not_ours + "wendlow://Assistant/Open"},
        {"wendlow://activateX?token=s3cret", false, {}, not_ours + "wendlow://activateX?token=[redacted]"},
        {"wendlow://", false, {}, not_ours + "wendlow://"},
        {"WENDLOW://assistant/open", false, {}, no_scheme + "WENDLOW://assistant/open"},
        {"wendlow:/assistant/open", false, {}, no_scheme + "wendlow:/assistant/open"},
        {" wendlow://assistant/open", false, {}, no_scheme + " wendlow://assistant/open"},
        {"https://wendlow.example/assistant/open", false, {}, no_scheme},
        {"", false, {}, no_scheme},
    };
    for (const handler_case& one : cases) {
        guard.clear_log();
        shell.clear_records();
        EXPECT_EQ(handle_wendlow_uri(one.uri), one.recognised) << one.uri;
        EXPECT_EQ(queued_kinds(), one.queued) << one.uri;
        EXPECT_TRUE(one.logged.empty() || logged(one.logged)) << one.uri << "\n" << guard.log_text();
        EXPECT_TRUE(shell.calls().empty()) << one.uri;
        EXPECT_FALSE(logged("s3cret")) << one.uri;
    }
}

class LaunchUriSignInTest : public LaunchUriTest {
protected:
    LaunchUriSignInTest() {
        mock().reset();
        settings().set_url(mock().host());
        settings().save();
        network::tests::set_certificate_authority_file(mock().ca_file());
    }
    ~LaunchUriSignInTest() override {
        shell.finish_background_work(std::chrono::seconds(30));
        network::tests::set_certificate_authority_file(std::string());
    }
    static mock_service& mock() { return mock_service::instance(); }
    std::vector<std::string> tokens_sent() {
        std::vector<std::string> tokens;
        for (const mock_request& request : mock().requests("POST", "/wlx/activation")) {
            tokens.push_back(request.json_body().value("token", std::string()));
        }
        return tokens;
    }
};

TEST_F(LaunchUriSignInTest, ASignedOutComputerSignsInWithTheLinksTokenWithoutAsking) {
    EXPECT_TRUE(handle_wendlow_uri("wendlow://activate/?token=link-T0k3n-1&source=web"));
    EXPECT_EQ(tokens_sent(), std::vector<std::string>{"link-T0k3n-1"});
    EXPECT_TRUE(shell.calls_named("show_confirm_box").empty());
    EXPECT_EQ(settings().get_account_key(), "mock-account-key");
    EXPECT_EQ(settings().get_data_key(), "mock-data-key");
    EXPECT_FALSE(logged("link-T0k3n"));
}

struct switch_case {
    const char* name;
    bool user_agrees;
    std::vector<std::string> sent;
    std::string account_key_after;
};

TEST_F(LaunchUriSignInTest, ASignedInComputerSwitchesAccountOnlyWhenTheUserAgrees) {
    const std::vector<switch_case> cases = {
        {"declined", false, {}, "account-key-0123456789abcdef"},
        {"agreed", true, {"link-T0k3n-2"}, "mock-account-key"},
    };
    for (const switch_case& one : cases) {
        mock().reset();
        sign_in();
        shell.clear_records();
        guard.clear_log();
        shell.set_confirm_answer(one.user_agrees);
        EXPECT_TRUE(handle_wendlow_uri("wendlow://activate?token=link-T0k3n-2")) << one.name;
        EXPECT_EQ(shell.calls_named("show_confirm_box").size(), 1u) << one.name;
        EXPECT_EQ(tokens_sent(), one.sent) << one.name;
        EXPECT_EQ(settings().get_account_key(), one.account_key_after) << one.name;
        EXPECT_EQ(logged("sign-in with the link's token declined"), !one.user_agrees) << one.name;
        EXPECT_FALSE(logged("link-T0k3n")) << one.name;
        shell.finish_background_work(std::chrono::seconds(30));
    }
}

}  // namespace
}  // namespace tests
}  // namespace wl
