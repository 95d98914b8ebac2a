// Web notifications, the page's requests and the two downloads against the
// mock: headers in order, how notifications are read (meetings, ids), that
// their replies never log a meeting address or reach the error level, the
// 201 of page requests, and downloads that keep only a whole file and are
// bound by their own limits rather than the 10-second limit of a call.

#include "network/api.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <string>
#include <vector>

#include "support/config_guard.h"
#include "support/network_fixture.h"
#include "support/temp_folder.h"

namespace wl {
namespace tests {
namespace {

using namespace WLCore::Network;
using nlohmann::json;

const char* const notifications_path = "/api/resource/web_notifications";

json notification(const json& id, const json& content, const json& expires = nullptr) {
    json element = {{"id", id}, {"content", content}};
    if (!expires.is_null()) element["expires_at"] = expires;
    return element;
}

json meeting_content(const std::string& icon, const json& data) {
    return {{"subject", "Stand-up"}, {"body", "In 5 minutes"}, {"icon", icon}, {"data", data}};
}

std::vector<std::string> header_names_in_order(const mock_request& request, const std::vector<std::string>& names) {
    std::vector<std::string> order;
    for (const std::string& seen : request.header_names()) {
        for (const std::string& name : names) {
            if (seen.size() == name.size() &&
                std::equal(seen.begin(), seen.end(), name.begin(), [](char a, char b) {
                    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
                })) {
                order.push_back(name);
            }
        }
    }
    return order;
}

class NotificationsTest : public network_test {};

TEST_F(NotificationsTest, RequestCarriesBearerAcceptAndContentTypeInOrder) {
    API::get_unread_web_notifications("data-key-1");
    const auto sent = mock().requests("GET", notifications_path);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].query, "filter=unread");
    EXPECT_EQ(sent[0].header("Authorization"), "Bearer: data-key-1");
    EXPECT_EQ(sent[0].header("Content-Type"), "application/json; charset=utf-8");
    EXPECT_EQ(header_names_in_order(sent[0], {"Authorization", "Accept", "Content-Type"}),
              (std::vector<std::string>{"Authorization", "Accept", "Content-Type"}));
}

TEST_F(NotificationsTest, MeetingOnlyForTheExactIconWithAddressAndExpiry) {
    const json data = {{"meeting_url", "https://meet.example/abc"}};
    const json reply = json::array({
        notification(1, meeting_content("meeting", data), "2026-12-26T11:00:00Z"),
        notification(2, meeting_content("meeting", data)),  // no expiry
        notification(3, meeting_content("Meeting", data), "2026-12-26T11:00:00Z"),
        notification(4, meeting_content("meetings", data), "2026-12-26T11:00:00Z"),
        notification(5, meeting_content("meeting", json::object()), "2026-12-26T11:00:00Z"),
        notification(6, meeting_content("meeting", {{"meeting_url", 7}}), "2026-12-26T11:00:00Z"),
        notification(7, meeting_content("meeting", "https://meet.example/abc"), "2026-12-26T11:00:00Z"),
        notification(8, meeting_content("meeting", data), 1767000000),
        notification(9, {{"subject", "Plain"}, {"body", "Text"}}),
    });
    mock().script("GET", notifications_path, mock_reply::json(reply));
    const auto list = API::get_unread_web_notifications("data-key-1");
    ASSERT_EQ(list.size(), 9u);
    for (std::size_t i = 0; i < list.size(); ++i) {
        EXPECT_EQ(list[i].id, i + 1);
        EXPECT_EQ(list[i].meeting.has_value(), i == 0) << "notification " << i + 1;
    }
    EXPECT_EQ(list[0].meeting->meeting_url, "https://meet.example/abc");
    EXPECT_EQ(list[0].meeting->expires_at, "2026-12-26T11:00:00Z");
    EXPECT_EQ(list[0].subject, "Stand-up");
    EXPECT_EQ(list[0].body, "In 5 minutes");
    EXPECT_EQ(list[8].subject, "Plain");
}

TEST_F(NotificationsTest, IdsAreWholeNonNegativeNumbersAnythingElseFailsTheCall) {
    const json content = {{"subject", "S"}, {"body", "B"}};
    mock().script("GET", notifications_path,
                  mock_reply::json({notification(12.0, content), notification(18446744073709551615ULL, content)}));
    const auto list = API::get_unread_web_notifications("data-key-1");
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].id, 12u);
    EXPECT_EQ(list[1].id, 18446744073709551615ULL);

    for (const json& id : {json("12"), json(-1), json(1.5), json(-3.0), json(1e300), json(nullptr), json(true)}) {
        mock().script("GET", notifications_path, mock_reply::json({notification(1, content), notification(id, content)}));
        EXPECT_THROW(API::get_unread_web_notifications("data-key-1"), ParseError) << id.dump();
    }
}

TEST_F(NotificationsTest, OneMalformedNotificationOrAReplyOfTheWrongKindFailsTheCall) {
    const json good = notification(1, {{"subject", "S"}, {"body", "B"}});
    const std::vector<json> replies = {
        {good, notification(2, {{"body", "B"}})},
        {good, notification(2, {{"subject", "S"}, {"body", 3}})},
        {good, notification(2, {{"subject", nullptr}, {"body", "B"}})},
        {good, {{"id", 2}}},
        {good, "text"},
        {{"id", 1}, {"content", "S"}},
        json{{"notifications", json::array()}},
        json("unread"),
        json(5),
    };
    for (const json& reply : replies) {
        mock().script("GET", notifications_path, mock_reply::json(reply));
        EXPECT_THROW(API::get_unread_web_notifications("data-key-1"), ParseError) << reply.dump();
    }
    mock().script("GET", notifications_path, mock_reply::text("not json"));
    EXPECT_THROW(API::get_unread_web_notifications("data-key-1"), ParseError);
    mock().script("GET", notifications_path, mock_reply::json(json::array(), 403));
    EXPECT_THROW(API::get_unread_web_notifications("data-key-1"), UnexpectedHTTPCode);
}

TEST_F(NotificationsTest, EmptyAndNullRepliesGiveNoNotificationsAndTheFirstLineSaysZero) {
    log_level(0x80);
    for (const std::string& body : {std::string("[]"), std::string("null")}) {
        mock().script("GET", notifications_path, mock_reply::text(body, 200, "application/json"));
        EXPECT_TRUE(API::get_unread_web_notifications("data-key-1").empty()) << body;
    }
    EXPECT_TRUE(logged("[WLALERT] NetworkAPI::get_unread_web_notification() notifications size: 0"));
    EXPECT_TRUE(logged("is getting response: \"[]\" from server request "
                       "\"/api/resource/web_notifications?filter=unread\""));
}

TEST_F(NotificationsTest, RepliesAreLoggedAtTheNetworkLevelWithMeetingAddressesRedacted) {
    const json reply = json::array(
        {notification(1, meeting_content("meeting", {{"meeting_url", "https://meet.example/secret-room"}}),
                      "2026-12-26T11:00:00Z")});
    mock().script("GET", notifications_path, mock_reply::json(reply));
    // At the error level alone the reply is not written at all.
    log_level(0x2);
    API::get_unread_web_notifications("data-key-1");
    EXPECT_FALSE(logged("is getting response"));
    EXPECT_FALSE(logged("secret-room"));

    log_level(0xffff);
    const auto list = API::get_unread_web_notifications("data-key-1");
    ASSERT_TRUE(list.at(0).meeting.has_value());
    EXPECT_EQ(list[0].meeting->meeting_url, "https://meet.example/secret-room");
    EXPECT_TRUE(logged("is getting response"));
    EXPECT_TRUE(logged("\"meeting_url\":\"[redacted]\""));
    EXPECT_TRUE(logged("has added to notifications(1) \"Stand-up\""));
    EXPECT_FALSE(logged("secret-room"));

    // Nor does a failed status show it.
    mock().script("GET", notifications_path, mock_reply::json(reply, 500));
    EXPECT_THROW(API::get_unread_web_notifications("data-key-1"), UnexpectedHTTPCode);
    EXPECT_FALSE(logged("secret-room"));
}

class PageRequestTest : public network_test {};

TEST_F(PageRequestTest, PostsThePageBodyWithItsHeadersAndGivesTheReplyWhole) {
    const json body = {{"focus_session", {{"minutes", 25}, {"apps", {"slack"}}}}, {"a", 1}};
    mock().script("POST", "/api/resource/focus_sessions", mock_reply::json({{"id", 9}, {"ok", true}}, 201));
    const json reply = API::post_webview_ajax_request("data-key-1", "/api/resource/focus_sessions", body);
    EXPECT_EQ(reply, (json{{"id", 9}, {"ok", true}}));
    const auto sent = mock().requests("POST", "/api/resource/focus_sessions");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].body, body.dump());
    EXPECT_EQ(sent[0].header("Authorization"), "Bearer: data-key-1");
    EXPECT_EQ(header_names_in_order(sent[0], {"Accept", "Authorization", "Content-Type"}),
              (std::vector<std::string>{"Accept", "Authorization", "Content-Type"}));
    EXPECT_EQ(sent[0].header("Content-Type"), "application/json; charset=utf-8");
    EXPECT_FALSE(sent[0].multipart);
}

TEST_F(PageRequestTest, OnlyA201PassesAndTheServiceErrorArrayIsChecked) {
    const std::string path = "/api/resource/focus_sessions";
    mock().script("POST", path, mock_reply::json(json::object(), 200));
    try {
        API::post_webview_ajax_request("data-key-1", path, json::object());
        ADD_FAILURE() << "no UnexpectedHTTPCode";
    } catch (const UnexpectedHTTPCode& error) {
        EXPECT_EQ(error.status_code, 200);
    }
    mock().script("POST", path, mock_reply::json({{"c", {4, "key"}}, {"error", "Key refused"}}, 201));
    EXPECT_THROW(API::post_webview_ajax_request("data-key-1", path, json::object()), InvalidKey);
    mock().script("POST", path, mock_reply::text("<html/>", 201));
    EXPECT_THROW(API::post_webview_ajax_request("data-key-1", path, json::object()), ParseError);
}

TEST_F(PageRequestTest, PathsThatWouldLeaveTheHostSendNothing) {
    for (const std::string path : {"//evil.example/x", "@evil.example/x", "api/x", "/x\\y", "/a b"}) {
        EXPECT_THROW(API::post_webview_ajax_request("data-key-1", path, json::object()), Exception) << path;
    }
    EXPECT_TRUE(mock().requests().empty());
}

class DownloadTest : public network_test {
protected:
    void TearDown() override {
        API::tests::set_download_limits(network::download_options());
        network_test::TearDown();
    }

    std::string target() const { return files.file("WendlowInstaller.exe"); }
    std::string partial() const { return target() + ".partial"; }

    temp_folder files;
};

TEST_F(DownloadTest, DownloadWritesTheRawBytesAndSendsNoAcceptNorForm) {
    const std::string bytes = std::string("MZ\0\x01\r\n\xff tail", 12);
    mock().script("GET", "/installers/WendlowInstaller_X.exe",
                  mock_reply::text(bytes, 200, "application/octet-stream"));
    API::download_file("/installers/WendlowInstaller_X.exe", target());
    EXPECT_EQ(config_guard::read_file(target()), bytes);
    EXPECT_FALSE(config_guard::exists(partial()));
    const auto sent = mock().requests("GET", "/installers/WendlowInstaller_X.exe");
    ASSERT_EQ(sent.size(), 1u);
    // libcurl's own "*/*" only, never the calls' JSON one.
    EXPECT_NE(sent[0].header("Accept"), "application/json");
    EXPECT_FALSE(sent[0].has_header("Authorization"));
    EXPECT_TRUE(sent[0].body.empty());
}

TEST_F(DownloadTest, AssistantPageCarriesTheBearerOnly) {
    const std::string page_path = files.file("assistant.html");
    API::cache_wlx_assistant_html("data-key-1", page_path);
    EXPECT_NE(config_guard::read_file(page_path).find("<title>Assistant</title>"), std::string::npos);
    const auto sent = mock().requests("GET", "/qk_client");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].header("Authorization"), "Bearer: data-key-1");
    // libcurl's own "*/*" only, never the calls' JSON one.
    EXPECT_NE(sent[0].header("Accept"), "application/json");
}

TEST_F(DownloadTest, AFailedStatusKeepsThePreviousFileAndLeavesNoPartialOne) {
    files.write_file("WendlowInstaller.exe", "previous installer");
    mock().script("GET", "/installers/WendlowInstallerBeta.exe", mock_reply::text("<html>gone</html>", 404));
    try {
        API::download_file("/installers/WendlowInstallerBeta.exe", target());
        ADD_FAILURE() << "no UnexpectedHTTPCode";
    } catch (const UnexpectedHTTPCode& error) {
        EXPECT_EQ(error.status_code, 404);
    }
    EXPECT_EQ(config_guard::read_file(target()), "previous installer");
    EXPECT_FALSE(config_guard::exists(partial()));

    mock().script("GET", "/qk_client", mock_reply::text("no", 401));
    EXPECT_THROW(API::cache_wlx_assistant_html("data-key-1", target()), UnexpectedHTTPCode);
    EXPECT_EQ(config_guard::read_file(target()), "previous installer");
}

TEST_F(DownloadTest, AnUnwritableTargetIsANetworkException) {
    EXPECT_THROW(API::download_file("/installers/WendlowInstaller_X.exe", files.file("no-such-folder/x.exe")),
                 Exception);
    EXPECT_THROW(API::download_file("/installers/WendlowInstaller_X.exe", files.path()), Exception);
}

TEST_F(DownloadTest, ATransferThatStallsBelowTheLowSpeedLimitEndsAndKeepsNothing) {
    files.write_file("WendlowInstaller.exe", "previous installer");
    network::download_options limits;
    limits.low_speed_seconds = 1;
    API::tests::set_download_limits(limits);
    mock_reply stalled = mock_reply::text(std::string(4096, 'x'), 200, "application/octet-stream");
    stalled.stall_after_bytes = 100;
    stalled.stall_seconds = 8;
    mock().script("GET", "/installers/WendlowInstaller_X.exe", stalled);
    EXPECT_THROW(API::download_file("/installers/WendlowInstaller_X.exe", target()), CurlError);
    EXPECT_EQ(config_guard::read_file(target()), "previous installer");
    EXPECT_FALSE(config_guard::exists(partial()));
}

// An installer over a slow line takes longer than an ordinary call may: a
// pause inside the body longer than the whole limit of an ordinary call is
// no failure while it stays within the low-speed window. (The ordinary
// limit is shortened to 200 ms here, so the pause takes under a second.)
TEST_F(DownloadTest, ADownloadOutlastsTheTotalLimitOfAnOrdinaryCall) {
    network::request_limits ordinary = network::current_request_limits();
    ordinary.total_time = std::chrono::milliseconds(200);
    const scoped_request_limits shortened(ordinary);
    mock_reply slow = mock_reply::text(std::string(2048, 'y'), 200, "application/octet-stream");
    slow.stall_after_bytes = 1024;
    slow.stall_seconds = 0.8;
    mock().script("GET", "/installers/WendlowInstaller_X.exe", slow);
    API::download_file("/installers/WendlowInstaller_X.exe", target());
    EXPECT_EQ(config_guard::read_file(target()), std::string(2048, 'y'));
}

TEST(DownloadOptionsTest, DefaultsAreALowSpeedWindowAndAGenerousCeiling) {
    const network::download_options limits;
    EXPECT_EQ(limits.low_speed_bytes_per_second, 1024);
    EXPECT_EQ(limits.low_speed_seconds, 30);
    EXPECT_GE(limits.max_seconds, 60 * 60);
}

TEST(ServiceAddressTest, OnlyAbsoluteHttpAndHttpsAddressesAreOpened) {
    const struct {
        const char* address;
        bool opened;
    } cases[] = {
        {"https://app.example/dashboard", true},
        {"http://app.example", true},
        {"HTTPS://App.Example/x?y=1#z", true},
        {"https://", false},
        {"https:///path", false},
        {"https://@evil.example", false},
        {"https://app.example/a b", false},
        {"https://app.example/\n", false},
        {"file:///C:/Windows/system32/calc.exe", false},
        {"javascript:alert(1)", false},
        {"ms-settings:privacy", false},
        {"//app.example/x", false},
        {"/relative/path", false},
        {"app.example", false},
        {"", false},
        {"https://app.example:8443/x", true},
        {"http://[::1]/x", true},
        {"https://app.example/it%27s", true},
        // User-info: the service's name in front of another host.
        {"https://app.example@evil.example/", false},
        {"https://user:pw@app.example/", false},
        {"https://:@app.example/", false},
        // Quotes and back-slashes change how a command line reads it.
        {"https://app.example/\" --profile x\"", false},
        {"https://app.example/a\"b", false},
        {"https://app.example/it's", false},
        {"https://app.example\\@evil.example/", false},
        {"https:\\\\evil.example", false},
        {"https://app.example/\t", false},
        {"https://app.example/\x7f", false},
        {"https:app.example", false},
        {"https:/app.example", false},
    };
    for (const auto& one : cases) {
        EXPECT_EQ(API::is_openable_service_address(one.address), one.opened) << one.address;
    }
}

}  // namespace
}  // namespace tests
}  // namespace wl
