// The two checks every web call applies to a reply, and the JSON guard of
// the call frame.

#include "network/api.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "WLCore/config.h"
#include "WLCore/strings.h"
#include "support/data_folder_guard.h"

namespace WLCore {
namespace Network {
namespace API {
namespace {

using nlohmann::json;
using wl::tests::data_folder_guard;
using wl::tests::scoped_debug_log;

class ApiChecksTest : public ::testing::Test {
protected:
    data_folder_guard folder;
    scoped_debug_log log{0x82};
};

wl::network::response reply_with(std::int32_t status, const std::string& body) {
    wl::network::response response;
    response.status = status;
    response.body = body;
    return response;
}

TEST_F(ApiChecksTest, StatusCheckPassesOnlyTheExpectedStatus) {
    EXPECT_NO_THROW(validate_response_status_code(reply_with(200, "{}"), 200));
    EXPECT_NO_THROW(validate_response_status_code(reply_with(201, "{}"), 201));
    for (const std::int32_t other : {0, 201, 204, 301, 404, 500}) {
        try {
            validate_response_status_code(reply_with(other, "body text"), 200);
            ADD_FAILURE() << other << " passed";
        } catch (const UnexpectedHTTPCode& error) {
            EXPECT_EQ(other, error.status_code);
            EXPECT_EQ(wl::get_string("status_error_invalid_response"), error.message);
        }
    }
}

TEST_F(ApiChecksTest, StatusCheckLogsReceivedAndExpectedAndTheBody) {
    EXPECT_THROW(validate_response_status_code(reply_with(404, "not here"), 200), UnexpectedHTTPCode);
    const std::string text = scoped_debug_log::contents();
    EXPECT_NE(std::string::npos,
              text.find(":130:[API::validate_response_status_code] Received incorrect HTTP status code. Got: "
                        "404Expected: 200\n"));
    EXPECT_NE(std::string::npos, text.find(":128:\tHTTP_CODE: 404\n"));
    EXPECT_NE(std::string::npos, text.find(":128:\tBODY: not here\n"));
}

TEST_F(ApiChecksTest, StatusCheckOfASecretReplyDoesNotLogItsBody) {
    EXPECT_THROW(validate_response_status_code(reply_with(500, "account_key=abc"), 200, true), UnexpectedHTTPCode);
    const std::string text = scoped_debug_log::contents();
    EXPECT_EQ(std::string::npos, text.find("account_key=abc"));
    EXPECT_NE(std::string::npos, text.find("\tBODY: [redacted]\n"));
}

TEST_F(ApiChecksTest, StatusCheckNeverLogsAHeldKeyInTheBody) {
    std::unique_ptr<wl::config> settings = wl::config::create_for_test();
    wl::config::set_test_instance(settings.get());
    settings->set_debug_log_level(0x82);
    settings->set_account_key("held-account-key");
    settings->set_data_key("held-data-key");
    EXPECT_THROW(validate_response_status_code(
                     reply_with(500, "error for held-account-key and held-data-key"), 200),
                 UnexpectedHTTPCode);
    wl::config::set_test_instance(nullptr);
    const std::string text = scoped_debug_log::contents();
    EXPECT_NE(std::string::npos, text.find("\tBODY: error for [redacted] and [redacted]\n")) << text;
    EXPECT_EQ(std::string::npos, text.find("held-account-key"));
    EXPECT_EQ(std::string::npos, text.find("held-data-key"));
}

enum class outcome { nothing, exception, invalid_key, two_factor };

struct error_row {
    const char* reply;
    outcome expected;
    const char* message;  // expected message when something is thrown
};

std::string formatted(int code, const std::string& message) {
    return wl::format_string("status_error_invalid_wlcode", std::to_string(code)) + " : " + message;
}

TEST_F(ApiChecksTest, ErrorArrayMapsEachCodeToItsException) {
    const std::string none = "No error message provided in WL response.";
    const error_row rows[] = {
        {R"({"c":[0,"ok"],"error":"E"})", outcome::nothing, ""},
        {R"({"c":[1,"d"],"error":"E1"})", outcome::exception, "E1"},
        {R"({"c":[2,"d"],"error":"E2"})", outcome::exception, "E2"},
        {R"({"c":[3,"d"],"message":"M3"})", outcome::exception, "M3"},
        {R"({"c":[4,"d"],"error":"T"})", outcome::invalid_key, "T"},
        {R"({"c":[5,"d"],"error":"code needed"})", outcome::two_factor, "code needed"},
        {R"({"c":[6,"d"],"error":"six"})", outcome::exception, nullptr},
        {R"({"c":[7,"d"]})", outcome::exception, nullptr},
        {R"({"c":[4,"d"],"error":"E","message":"M"})", outcome::invalid_key, "E"},
        {R"({"c":[4,5,6],"message":"M"})", outcome::invalid_key, "M"},
        {R"({"c":[4]})", outcome::nothing, ""},
        {R"({"c":[7],"error":"E"})", outcome::nothing, ""},
        {R"({"c":[0]})", outcome::nothing, ""},
        {R"({"c":{"0":4,"1":"d"},"error":"E"})", outcome::nothing, ""},
        {R"({"c":"4 d","error":"E"})", outcome::nothing, ""},
        {R"({"error":"E"})", outcome::nothing, ""},
        {R"([4,"d"])", outcome::nothing, ""},
        {R"({"c":[-4,"d"],"error":"E"})", outcome::nothing, ""},
        {R"({"c":[4.0,"d"],"error":"E"})", outcome::nothing, ""},
        {R"({"c":["4","d"],"error":"E"})", outcome::nothing, ""},
        {R"({"c":[true,"d"],"error":"E"})", outcome::nothing, ""},
    };
    for (const auto& row : rows) {
        const json reply = json::parse(row.reply);
        std::string expected_message = row.message ? row.message : "";
        if (!row.message) expected_message = formatted(reply["c"][0].get<int>(), reply.value("error", none));
        try {
            throw_exception_if_wl_error_present(reply);
            EXPECT_EQ(outcome::nothing, row.expected) << row.reply << " threw nothing";
        } catch (const InvalidKey& error) {
            EXPECT_EQ(outcome::invalid_key, row.expected) << row.reply;
            EXPECT_EQ(expected_message, error.message) << row.reply;
        } catch (const TwoFactorRequired& error) {
            EXPECT_EQ(outcome::two_factor, row.expected) << row.reply;
            EXPECT_EQ(expected_message, error.message) << row.reply;
        } catch (const Exception& error) {
            EXPECT_EQ(outcome::exception, row.expected) << row.reply;
            EXPECT_EQ(expected_message, error.message) << row.reply;
        }
    }
}

TEST_F(ApiChecksTest, ErrorArrayAboveFiveWithoutMessageUsesTheFallbackText) {
    try {
        throw_exception_if_wl_error_present(json::parse(R"({"c":[7,"detail"]})"));
        FAIL() << "nothing thrown";
    } catch (const Exception& error) {
        EXPECT_EQ(wl::format_string("status_error_invalid_wlcode", "7") +
                      " : No error message provided in WL response.",
                  error.message);
    }
}

TEST_F(ApiChecksTest, ErrorArrayLogsMessageCodeAndDetail) {
    scoped_debug_log::set_level(0x80);
    EXPECT_NO_THROW(throw_exception_if_wl_error_present(json::parse(R"({"c":[0,"fine"],"message":"all good"})")));
    EXPECT_NO_THROW(throw_exception_if_wl_error_present(json::parse(R"({"c":[0,17],"message":"no detail"})")));
    const std::string text = scoped_debug_log::contents();
    EXPECT_NE(std::string::npos, text.find(":128:[API::throw_exception_if_wl_error_present] all good [0, fine]\n"));
    EXPECT_NE(std::string::npos, text.find("[API::throw_exception_if_wl_error_present] no detail [0, ]\n"));
}

TEST_F(ApiChecksTest, ErrorMemberThatIsNoTextIsAJsonFailure) {
    EXPECT_THROW(throw_exception_if_wl_error_present(json::parse(R"({"c":[4,"d"],"error":12})")),
                 nlohmann::json::exception);
}

TEST_F(ApiChecksTest, GuardTurnsJsonFailuresIntoParseErrorAndLogsTheCatchTag) {
    try {
        guard_json("[API::some_call]", 0x82, [] { return json::parse("{not json").dump(); });
        FAIL() << "nothing thrown";
    } catch (const ParseError& error) {
        EXPECT_EQ(wl::get_string("status_error_invalid_response"), error.message);
    }
    EXPECT_THROW(guard_json("[API::some_call]", 0x82, [] { return json::parse("[1]").at("x").get<int>(); }),
                 ParseError);
    EXPECT_THROW(guard_json("[API::some_call]", 0x82, [] { return json::parse("\"t\"").get<int>(); }), ParseError);
    EXPECT_NE(std::string::npos,
              scoped_debug_log::contents().find(":130:[API::some_call] Caught nlohmann::json::exception: "));
}

TEST_F(ApiChecksTest, GuardLetsOtherExceptionsPass) {
    EXPECT_THROW(guard_json("[t]", 0x82, []() -> int { throw InvalidKey("k"); }), InvalidKey);
    EXPECT_THROW(guard_json("[t]", 0x82, []() -> int { throw std::runtime_error("r"); }), std::runtime_error);
}

TEST_F(ApiChecksTest, GuardOfASecretReplyDoesNotQuoteIt) {
    EXPECT_THROW(guard_json("[t]", 0x82, [] { return json::parse("{\"account_key\":\"secretvalue").dump(); }, true),
                 ParseError);
    const std::string text = scoped_debug_log::contents();
    EXPECT_EQ(std::string::npos, text.find("secretvalue"));
    EXPECT_NE(std::string::npos, text.find("last read: [redacted]"));
}

}  // namespace
}  // namespace API
}  // namespace Network
}  // namespace WLCore
