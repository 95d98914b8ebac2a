// The user global state's parser, and the block-list, user-global-state and
// Strict Focus calls against the mock: what each sends, what it reads back
// and how it fails.

#include "network/api.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "WLCore/strings.h"
#include "support/fakes/fake_clock.h"
#include "support/installed.h"
#include "support/network_fixture.h"

namespace wl {
namespace tests {
namespace {

using namespace WLCore::Network;
using API::UserGlobalState;
using nlohmann::json;

// 2024-03-01 00:00:00 UTC, in seconds and ticks.
constexpr std::int64_t now_seconds = 1709251200;
constexpr std::int64_t now_ticks = now_seconds * 10000000;

const std::vector<std::string> common_fields = {"account_key", "computer_name", "os_username",
                                                "client_version", "os_id", "data_version"};

std::vector<std::string> with_common(std::vector<std::string> more) {
    std::vector<std::string> all = common_fields;
    all.insert(all.end(), more.begin(), more.end());
    return all;
}

class UserGlobalStateParserTest : public ::testing::Test {
protected:
    installed<fake_clock> clock{now_ticks};
};

TEST_F(UserGlobalStateParserTest, ReadsEachMemberOnlyWhenItHasItsType) {
    const struct {
        const char* name;
        json state;
        std::int32_t type;
        std::optional<std::int64_t> start, expiration;
        std::int64_t updated;
        bool block_apps_sites, is_timer, strict_focus, originator;
    } cases[] = {
        {"type 1 with a start and a timer",
         {{"state_type", 1}, {"start_time_epoch", 100}, {"state", {{"is_timer", true}}}},
         1, 100, std::nullopt, now_seconds, true, true, false, false},
        {"top-level strict_focus wins over the one in state",
         {{"state_type", 2}, {"state", {{"block_apps_sites", false}, {"strict_focus", true}}}, {"strict_focus", false}},
         2, std::nullopt, std::nullopt, now_seconds, false, false, false, false},
        {"strict_focus in state alone", {{"state_type", 2}, {"state", {{"strict_focus", true}}}},
         2, std::nullopt, std::nullopt, now_seconds, true, false, true, false},
        {"empty object", json::object(), 0, std::nullopt, std::nullopt, now_seconds, false, false, false, false},
        {"start as a text, updated as a float",
         {{"state_type", 2}, {"start_time_epoch", "100"}, {"expiration", 200}, {"updated_at_epoch", 1.5}},
         2, std::nullopt, 200, now_seconds, true, false, false, false},
        {"all times, originator, flags of the wrong type skipped",
         {{"state_type", 1},
          {"start_time_epoch", 10},
          {"expiration", 20},
          {"updated_at_epoch", 30},
          {"originator", true},
          {"state", {{"block_apps_sites", "no"}, {"is_timer", 1}}}},
         1, 10, 20, 30, true, false, false, true},
        {"null state type with a state object",
         {{"state_type", nullptr}, {"state", {{"block_apps_sites", true}}}, {"originator", "yes"}},
         0, std::nullopt, std::nullopt, now_seconds, true, false, false, false},
        {"state that is no object", {{"state_type", 2}, {"state", "on"}},
         2, std::nullopt, std::nullopt, now_seconds, true, false, false, false},
        // Past 2038: the epochs are 64-bit.
        {"times past 2038", {{"state_type", 2}, {"start_time_epoch", 4102444800LL}, {"expiration", 4102448400LL}},
         2, 4102444800LL, 4102448400LL, now_seconds, true, false, false, false},
    };
    for (const auto& one : cases) {
        const UserGlobalState u = API::parse_user_global_state(one.state);
        EXPECT_EQ(one.type, u.state_type) << one.name;
        EXPECT_EQ(one.start, u.start_time_epoch) << one.name;
        EXPECT_EQ(one.expiration, u.expiration) << one.name;
        EXPECT_EQ(one.updated, u.updated_at_epoch) << one.name;
        EXPECT_EQ(one.block_apps_sites, u.block_apps_sites) << one.name;
        EXPECT_EQ(one.is_timer, u.is_timer) << one.name;
        EXPECT_EQ(one.strict_focus, u.strict_focus) << one.name;
        EXPECT_EQ(one.originator, u.originator) << one.name;
    }
}

TEST_F(UserGlobalStateParserTest, RawTextIsTheSortedCompactObjectOrTheFixedEmptyText) {
    const json state = {{"state_type", 2}, {"expiration", 5}, {"b", {{"z", 1}, {"a", 2}}}};
    EXPECT_EQ(R"({"b":{"a":2,"z":1},"expiration":5,"state_type":2})", API::parse_user_global_state(state).raw_json);
    EXPECT_EQ("{\"state_type\": 0}", API::parse_user_global_state(json::object()).raw_json);
    EXPECT_EQ("{\"state_type\": 0}",
              API::parse_user_global_state({{"state_type", nullptr}, {"expiration", 5}}).raw_json);
}

TEST_F(UserGlobalStateParserTest, NullGivesTheEmptyStateUpdatedNow) {
    const UserGlobalState u = API::parse_user_global_state(nullptr);
    EXPECT_EQ(0, u.state_type);
    EXPECT_EQ("{\"state_type\": 0}", u.raw_json);
    EXPECT_FALSE(u.start_time_epoch);
    EXPECT_FALSE(u.expiration);
    EXPECT_EQ(now_seconds, u.updated_at_epoch);
    EXPECT_FALSE(u.block_apps_sites || u.is_timer || u.strict_focus || u.originator);
}

TEST_F(UserGlobalStateParserTest, StateTypeOutsideNullOneAndTwoIsAParseErrorNotAnEnd) {
    for (const json& type : {json(0), json(3), json(-1), json("1"), json(1.5), json(true), json::array({1}),
                             json(4294967297LL)}) {
        EXPECT_THROW(API::parse_user_global_state({{"state_type", type}}), ParseError) << type.dump();
    }
}

TEST_F(UserGlobalStateParserTest, StateThatIsNoObjectFailsAsTheJsonLibraryFails) {
    for (const json& state : {json::array({1}), json("text"), json(2)}) {
        EXPECT_THROW(API::parse_user_global_state(state), json::type_error) << state.dump();
    }
}

class FocusCallsTest : public network_test {
protected:
    installed<fake_clock> clock{now_ticks};

    static json block_reply(json extra = json::object()) {
        json reply = {{"blocking_enabled", true},
                      {"block_apps", true},
                      {"block_list", {"alpha.site", "game"}},
                      {"extended_domain_list", {"alpha.site/x"}}};
        reply.update(extra);
        return reply;
    }

    mock_request only_block_list_request() {
        const auto sent = mock().requests("POST", "/api/block_list");
        EXPECT_EQ(1u, sent.size());
        return sent.empty() ? mock_request() : sent[0];
    }
};

TEST_F(FocusCallsTest, UserGlobalStateIsAGetWithTheBearerHeadersAndNoForm) {
    mock().script("GET", "/api/resource/user_global_states",
                  mock_reply::json(json::array({{{"state_type", 2}, {"expiration", 99}}, {{"state_type", 1}}})));
    const UserGlobalState u = API::get_user_global_states("data-key-7");
    EXPECT_EQ(2, u.state_type);
    EXPECT_EQ(99, u.expiration);

    const auto sent = mock().requests("GET", "/api/resource/user_global_states");
    ASSERT_EQ(1u, sent.size());
    EXPECT_EQ("Bearer: data-key-7", sent[0].header("Authorization"));
    EXPECT_EQ("application/json", sent[0].header("Accept"));
    EXPECT_EQ("application/json; charset=utf-8", sent[0].header("Content-Type"));
    EXPECT_EQ("", sent[0].body);
    EXPECT_EQ("", sent[0].query);
}

TEST_F(FocusCallsTest, UserGlobalStateRepliesAndTheirOutcome) {
    const struct {
        const char* name;
        mock_reply reply;
        bool parse_error;
    } cases[] = {
        {"empty array", mock_reply::json(json::array()), false},
        {"null", mock_reply::text("null", 200, "application/json"), false},
        {"object", mock_reply::json({{"state_type", 2}}), true},
        {"not JSON", mock_reply::text("<html>"), true},
        {"bad state type", mock_reply::json(json::array({{{"state_type", 7}}})), true},
        {"element that is a text", mock_reply::json(json::array({"x"})), true},
    };
    for (const auto& one : cases) {
        mock().script("GET", "/api/resource/user_global_states", one.reply);
        if (one.parse_error) {
            EXPECT_THROW(API::get_user_global_states("k"), ParseError) << one.name;
        } else {
            const UserGlobalState u = API::get_user_global_states("k");
            EXPECT_EQ(0, u.state_type) << one.name;
            EXPECT_EQ("{\"state_type\": 0}", u.raw_json) << one.name;
        }
    }
    // The error array is not this call's: a 200 with one is read as a state.
    mock().script("GET", "/api/resource/user_global_states",
                  mock_reply::json(json::array({{{"state_type", 1}, {"c", {4, "x"}}, {"error", "no"}}})));
    EXPECT_EQ(1, API::get_user_global_states("k").state_type);

    mock().script("GET", "/api/resource/user_global_states", mock_reply::json(json::array(), 401));
    EXPECT_THROW(API::get_user_global_states("k"), UnexpectedHTTPCode);
}

TEST_F(FocusCallsTest, UserGlobalStateLogsTheWebNotificationTags) {
    log_level(0xFFFF);
    mock().script("GET", "/api/resource/user_global_states", mock_reply::text("{"));
    EXPECT_THROW(API::get_user_global_states("k"), ParseError);
    EXPECT_TRUE(logged(":128:[API:get_unread_web_notifications]\n"));
    EXPECT_TRUE(logged(":130:[API:get_web_notifications] Caught nlohmann::json::exception: "));
}

TEST_F(FocusCallsTest, BlockListModeFieldsFollowTheCommonOnesAndTheFirstFlagWins) {
    const struct {
        bool focus, end_focus, list_only;
        std::vector<std::string> fields;
        std::vector<std::string> values;
    } cases[] = {
        {true, false, false, {"focus", "duration"}, {"true", "25"}},
        {true, true, true, {"focus", "duration"}, {"true", "25"}},
        {false, true, false, {"end_focus"}, {"true"}},
        {false, true, true, {"end_focus"}, {"true"}},
        {false, false, true, {"list_only"}, {"true"}},
    };
    for (const auto& one : cases) {
        mock().reset();
        API::get_blocked_list(one.focus, 25, json::object(), one.end_focus, one.list_only);
        const mock_request request = only_block_list_request();
        EXPECT_EQ(with_common(one.fields), request.part_names());
        for (std::size_t i = 0; i < one.fields.size(); ++i)
            EXPECT_EQ(one.values[i], request.field(one.fields[i])) << one.fields[i];
        EXPECT_EQ("application/json", request.header("Accept"));
        EXPECT_EQ("account-key-1", request.field("account_key"));
    }
}

TEST_F(FocusCallsTest, BlockListWithoutAModeSendsNothing) {
    try {
        API::get_blocked_list(false, 25, json::object(), false, false);
        ADD_FAILURE() << "no Param Error";
    } catch (const ParseError&) {
        ADD_FAILURE() << "a missing mode is no parse error";
    } catch (const Exception& error) {
        EXPECT_EQ("Param Error", error.message);
    }
    EXPECT_TRUE(mock().requests().empty());
}

TEST_F(FocusCallsTest, BlockListSendsKnownOptionsOfTheirTypeInTheServicesOrder) {
    const json options = {
        {"is_timer", true},
        {"task_id", 7},
        {"v2_project_id", 12},
        {"duration_unit", "minutes"},
        {"focus_session_sentiment_set", "calm"},
        {"focus_session_sentiment", -3},
        {"focus_session_name", "Deep work"},
        {"focus_session_block_apps_sites", false},
        {"focus_session_block_comms", true},
        {"focus_session_apps_sites", true},
        {"unknown_option", "x"},
    };
    API::get_blocked_list(true, 30, options, false, false);
    const mock_request request = only_block_list_request();
    EXPECT_EQ(with_common({"focus", "duration", "focus_session_apps_sites", "focus_session_block_comms",
                           "focus_session_block_apps_sites", "focus_session_name", "focus_session_sentiment",
                           "focus_session_sentiment_set", "duration_unit", "v2_project_id", "task_id", "is_timer"}),
              request.part_names());
    EXPECT_EQ("1", request.field("focus_session_apps_sites"));
    EXPECT_EQ("1", request.field("focus_session_block_comms"));
    EXPECT_EQ("0", request.field("focus_session_block_apps_sites"));
    EXPECT_EQ("Deep work", request.field("focus_session_name"));
    EXPECT_EQ("-3", request.field("focus_session_sentiment"));
    EXPECT_EQ("calm", request.field("focus_session_sentiment_set"));
    EXPECT_EQ("minutes", request.field("duration_unit"));
    EXPECT_EQ("12", request.field("v2_project_id"));
    EXPECT_EQ("7", request.field("task_id"));
    EXPECT_EQ("1", request.field("is_timer"));
}

TEST_F(FocusCallsTest, BlockListSkipsOptionsOfAnotherType) {
    API::get_blocked_list(true, 1, {{"is_timer", 1}, {"task_id", 7}, {"focus_session_name", 3},
                                    {"v2_project_id", 1.5}, {"duration_unit", true}},
                          false, false);
    EXPECT_EQ(with_common({"focus", "duration", "task_id"}), only_block_list_request().part_names());
    mock().reset();
    // Options that are no object add nothing.
    API::get_blocked_list(false, 0, json::array({"is_timer"}), false, true);
    EXPECT_EQ(with_common({"list_only"}), only_block_list_request().part_names());
}

TEST_F(FocusCallsTest, BlockListReplyIsRead) {
    json reply = block_reply();
    reply["user_global_state"] = {{"state_type", 2}, {"start_time_epoch", 10}, {"expiration", 70}};
    mock().script("POST", "/api/block_list", mock_reply::json(reply));
    const API::BlockListResult result = API::get_blocked_list(false, 0, nullptr, false, true);
    EXPECT_TRUE(result.blocking_enabled);
    EXPECT_TRUE(result.block_apps);
    EXPECT_EQ((std::vector<std::string>{"alpha.site", "game"}), result.block_list);
    EXPECT_EQ((std::vector<std::string>{"alpha.site/x"}), result.extended_domain_list);
    EXPECT_EQ(2, result.user_global_state.state_type);
    EXPECT_EQ(10, result.user_global_state.start_time_epoch);
    EXPECT_EQ(70, result.user_global_state.expiration);
}

TEST_F(FocusCallsTest, BlockListReplyShapes) {
    json without_apps = block_reply();
    without_apps.erase("block_apps");
    const API::BlockListResult result = [&] {
        mock().script("POST", "/api/block_list", mock_reply::json(without_apps));
        return API::get_blocked_list(false, 0, nullptr, false, true);
    }();
    EXPECT_FALSE(result.block_apps);
    EXPECT_EQ(0, result.user_global_state.state_type);

    const struct {
        const char* name;
        json reply;
    } bad[] = {
        {"no block_list", [] { json r = block_reply(); r.erase("block_list"); return r; }()},
        {"no extended_domain_list", [] { json r = block_reply(); r.erase("extended_domain_list"); return r; }()},
        {"no blocking_enabled", [] { json r = block_reply(); r.erase("blocking_enabled"); return r; }()},
        {"blocking_enabled as a number", block_reply({{"blocking_enabled", 1}})},
        {"a list entry that is no text", block_reply({{"block_list", {"a", 2}}})},
        {"a state of a bad type", block_reply({{"user_global_state", {{"state_type", 0}}}})},
        {"a state that is an array", block_reply({{"user_global_state", json::array()}})},
        {"an array reply", json::array()},
    };
    for (const auto& one : bad) {
        mock().script("POST", "/api/block_list", mock_reply::json(one.reply));
        EXPECT_THROW(API::get_blocked_list(false, 0, nullptr, false, true), ParseError) << one.name;
    }
}

TEST_F(FocusCallsTest, BlockListPassesTheServicesErrorArrayOn) {
    mock().script("POST", "/api/block_list", mock_reply::json({{"c", {4, "key"}}, {"error", "Key refused"}}));
    EXPECT_THROW(API::get_blocked_list(false, 0, nullptr, true, false), InvalidKey);
    mock().script("POST", "/api/block_list", mock_reply::json({{"c", {5, "2fa"}}, {"error", "Code"}}));
    EXPECT_THROW(API::get_blocked_list(false, 0, nullptr, true, false), TwoFactorRequired);
    mock().script("POST", "/api/block_list", mock_reply::json(block_reply(), 500));
    EXPECT_THROW(API::get_blocked_list(false, 0, nullptr, true, false), UnexpectedHTTPCode);
    settings->set_url(closed_host());
    EXPECT_THROW(API::get_blocked_list(false, 0, nullptr, true, false), CurlError);
}

TEST_F(FocusCallsTest, StrictFocusSettingIsOneCompactBodyWithTheBearerHeaders) {
    for (const bool allow : {false, true}) {
        mock().reset();
        API::set_allow_fs_escape("data-key-3", allow);
        const auto sent = mock().requests("POST", "/api/resource/users/settings");
        ASSERT_EQ(1u, sent.size());
        EXPECT_EQ(std::string("{\"setting_id\":600,\"setting_value\":") + (allow ? "true" : "false") + "}",
                  sent[0].body);
        EXPECT_EQ("Bearer: data-key-3", sent[0].header("Authorization"));
        EXPECT_EQ("application/json", sent[0].header("Accept"));
        EXPECT_EQ("application/json; charset=utf-8", sent[0].header("Content-Type"));
    }
}

TEST_F(FocusCallsTest, StrictFocusSettingTakesEvery2xxAndNothingElse) {
    log_level(0xFFFF);
    for (const int status : {200, 201, 204, 299}) {
        mock().script("POST", "/api/resource/users/settings", mock_reply::text("not json", status));
        EXPECT_NO_THROW(API::set_allow_fs_escape("k", false)) << status;
    }
    EXPECT_TRUE(logged(":128:[API:set_allow_fs_escape] false\n"));
    for (const int status : {300, 404, 500}) {
        mock().script("POST", "/api/resource/users/settings", mock_reply::text("refused", status));
        try {
            API::set_allow_fs_escape("k", true);
            ADD_FAILURE() << status << " passed";
        } catch (const UnexpectedHTTPCode& error) {
            EXPECT_EQ(status, error.status_code);
            EXPECT_EQ(get_string("status_error_invalid_response"), error.message);
        }
        EXPECT_TRUE(logged(":130:[API::set_allow_fs_escape] HTTP_CODE: " + std::to_string(status) +
                           " BODY: refused\n"));
    }
}

TEST_F(FocusCallsTest, StrictFocusSettingFailureLogsNoHeldKey) {
    log_level(0xFFFF);
    settings->set_data_key("data-key-long-secret");
    mock().script("POST", "/api/resource/users/settings", mock_reply::text("echo data-key-long-secret", 400));
    EXPECT_THROW(API::set_allow_fs_escape(settings->get_data_key(), true), UnexpectedHTTPCode);
    EXPECT_EQ(std::string::npos, log_text().find("data-key-long-secret"));
}

}  // namespace
}  // namespace tests
}  // namespace wl
