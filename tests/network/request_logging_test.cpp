// What the request layer writes to the debug log, and that secrets and the
// proxy's credentials never reach it (nor anything but the proxy).

#include "network/request.h"

#include <gtest/gtest.h>

#include <string>

#include "WLCore/base64.h"
#include "network/api.h"
#include "network/network_exceptions.h"
#include "support/network_fixture.h"
#include "platform/version.h"

namespace wl {
namespace tests {
namespace {

using network::method_get;
using network::method_post;
using network::request;

class RequestLoggingTest : public network_test {
protected:
    void SetUp() override {
        network_test::SetUp();
        log_level(0x80);
    }
};

TEST_F(RequestLoggingTest, FormPostLogsItsFieldsWithTheKeysRedacted) {
    mock().script("POST", "/messages", mock_reply::text("{}", 200, "application/json"));
    request r("/messages", mock().host(), "key-in-the-form");
    r.add_param("enterprise_team_key", "team-secret");
    r.add_param("note", "plain");
    r.perform(method_post);
    const std::string text = log_text();
    EXPECT_TRUE(logged(std::string(":128:[network]User Agent = Wendlow Client v") + wl::client_version + "\n"));
    EXPECT_TRUE(logged(":128:[network::request] add_param account_key=[redacted]\n"));
    EXPECT_TRUE(logged(":128:[network::request] add_param enterprise_team_key=[redacted]\n"));
    EXPECT_TRUE(logged(":128:[network::request] add_param note=plain\n"));
    const std::string fields =
        "[network:request:get_response] http_post params: account_key=[redacted]&computer_name=DESKTOP-7&"
        "os_username=pat&client_version=" + std::string(wl::client_version) +
        "&os_id=1&data_version=2&enterprise_team_key=[redacted]&note=plain\n";
    size_t count = 0;
    for (auto at = text.find(fields); at != std::string::npos; at = text.find(fields, at + 1)) ++count;
    EXPECT_EQ(2u, count) << "logged before and once more as the form body\n" << text;
    EXPECT_TRUE(logged("[network:request:get_response] _body.length 0\n"));
    EXPECT_TRUE(logged("[network::request]curl result: 0\n"));
    EXPECT_TRUE(logged("[network::request] body: {}\n"));
    EXPECT_EQ(std::string::npos, text.find("key-in-the-form"));
    EXPECT_EQ(std::string::npos, text.find("team-secret"));
}

TEST_F(RequestLoggingTest, AuthorizationHeaderIsLoggedRedacted) {
    request r("/api/resource/user_global_states", mock().host(), "k");
    WLCore::Network::API::add_bearer_header(r, "data-key-in-header");
    r.perform(method_get);
    EXPECT_EQ("Bearer: data-key-in-header", mock().requests().at(0).header("Authorization"));
    EXPECT_TRUE(logged("[network::request] add_header Authorization: [redacted]\n"));
    EXPECT_FALSE(logged("data-key-in-header"));
}

TEST_F(RequestLoggingTest, CookiesOfTheReplyAreLoggedRedacted) {
    mock_reply reply = mock_reply::json({});
    reply.headers = {{"Set-Cookie", "session=cookie-value"}};
    mock().script("POST", "/messages", reply);
    request r("/messages", mock().host(), "k");
    r.perform(method_post);
    EXPECT_TRUE(logged("Set-Cookie: [redacted]\n")) << log_text();
    EXPECT_TRUE(logged("Server: MockService/1")) << "the headers text is not garbled";
    EXPECT_TRUE(logged("Content-Type: application/json\n"));
    EXPECT_FALSE(logged("cookie-value"));
}

TEST_F(RequestLoggingTest, BodiesOfACredentialsRequestAreLoggedRedacted) {
    mock().script("POST", "/wlx/activation", mock_reply::json({{"account_key", "reply-secret"}}));
    request r("/wlx/activation", mock().host(), "k");
    r.credentials = true;
    r._body = R"({"token":"body-secret"})";
    r.perform(method_post);
    EXPECT_TRUE(logged("[network:request:get_response] _body [redacted]\n"));
    EXPECT_TRUE(logged("[network::request] body: [redacted]\n"));
    EXPECT_FALSE(logged("body-secret"));
    EXPECT_FALSE(logged("reply-secret"));
}

TEST_F(RequestLoggingTest, OtherBodiesAreLoggedAsTheyAre) {
    request r("/api/resource/users/settings", mock().host(), "k");
    r._body = R"({"setting_id":600})";
    r.perform(method_post);
    EXPECT_TRUE(logged("[network:request:get_response] _body.length 18\n"));
    EXPECT_TRUE(logged("[network:request:get_response] _body {\"setting_id\":600}\n"));
}

TEST_F(RequestLoggingTest, FileContentsAreNeverLogged) {
    request r("/collect", mock().host(), "k");
    r.add_file("a.wlc", "row-contents", false);
    r.perform(method_post);
    EXPECT_TRUE(logged(":128:[request::add_file] file_name: a.wlc is_gzipped: false\n"));
    EXPECT_TRUE(logged("&gz=0&file=[redacted]\n"));
    EXPECT_FALSE(logged("row-contents"));
}

TEST_F(RequestLoggingTest, UploadedLogTextIsNotRepeatedIntoTheLog) {
    request r("/debug_log", mock().host(), "k");
    r.add_param("debug_log", "uploaded-log-text");
    r.perform(method_post);
    EXPECT_EQ("uploaded-log-text", mock().requests().at(0).field("debug_log"));
    EXPECT_TRUE(logged("[network::request] add_param debug_log=[redacted]\n"));
    EXPECT_TRUE(logged("&data_version=2&debug_log=[redacted]\n"));
    EXPECT_FALSE(logged("uploaded-log-text"));
}

TEST_F(RequestLoggingTest, FileLinesAreNetworkLinesAndNoErrorWhenThePartIsAdded) {
    request r("/collect", mock().host(), "k");
    r.add_file("a.wlg", "x", true);
    EXPECT_TRUE(logged(":128:[wl::network::request::add_file] file_name a.wlg\n"));
    EXPECT_TRUE(logged(":128:[wl::network::request::add_file] formCode 0 file_name: a.wlg\n"));
    EXPECT_FALSE(logged(":2:"));
    log_level(0x2);
    request again("/collect", mock().host(), "k");
    const std::string before = log_text();
    again.add_file("b.wlg", "x", true);
    EXPECT_EQ(log_text(), before);
}

TEST_F(RequestLoggingTest, ASecretOfTheShortestLengthHiddenIsHidden) {
    const std::string held = "8charkey";
    ASSERT_EQ(held.size(), 8u);
    settings->set_data_key(held);
    mock().script("POST", "/config", mock_reply::text("{\"echo\":\"" + held + "\"}", 200, "application/json"));
    request r("/config", mock().host(), "k");
    r.perform(method_post);
    EXPECT_TRUE(logged("[network::request] body: {\"echo\":\"[redacted]\"}\n")) << log_text();
    EXPECT_FALSE(logged(held));
}

#if !defined(_WIN32)
TEST_F(RequestLoggingTest, ADownloadThatCannotBeWrittenWholeNeverLooksWhole) {
    // A small reply fits the stream's buffer; only closing the file finds
    // that the device is full.
    mock().script("GET", "/installers/WendlowInstaller_X.exe",
                  mock_reply::text("MZ small installer", 200, "application/octet-stream"));
    request r("/installers/WendlowInstaller_X.exe", mock().host(), "k");
    EXPECT_THROW(r.perform_download_request("/dev/full"), WLCore::Network::Exception);
    EXPECT_TRUE(logged("Unable to write file: \"/dev/full\"")) << log_text();
}
#endif

TEST_F(RequestLoggingTest, FailedTransferLogsTheCodeAndTheLibrarysText) {
    request r("/messages", closed_host(), "k");
    EXPECT_THROW(r.perform(method_post), WLCore::Network::CurlError);
    EXPECT_TRUE(logged(":130:[network::request::perform_curl_request]HTTP Response (!CURLE_OK): 7 : "));
    EXPECT_TRUE(logged(":128:[network::request::perform_curl_request] curl_error_buffer: "));
    EXPECT_TRUE(logged(":130:wl::network::request::perform() CURLcode = 7\n"));
}

TEST_F(RequestLoggingTest, KnownSecretsAreHiddenWhereverTheyAppear) {
    const std::string held = settings->get_data_key();
    mock().script("POST", "/config", mock_reply::text("{\"echo\":\"" + held + "\"}", 200, "application/json"));
    request r("/config", mock().host(), "k");
    r.perform(method_post);
    EXPECT_TRUE(logged("[network::request] body: {\"echo\":\"[redacted]\"}\n")) << log_text();
    EXPECT_FALSE(logged(held));
}

TEST_F(RequestLoggingTest, VerboseModeLogsTheLibrarysInformationLines) {
    // The thread's connection is new or kept from an earlier test: the line
    // at the transfer's end shows in both cases.
    request r("/messages", mock().host(), "k");
    r.perform(method_post);
    EXPECT_TRUE(logged(":128:Connection #")) << log_text();
    EXPECT_TRUE(logged("to host localhost left intact")) << log_text();

    log_level(0x2);
    debug_log::restart();
    request quiet("/messages", mock().host(), "k");
    quiet.perform(method_post);
    EXPECT_FALSE(logged("left intact")) << log_text();
}

class ProxyTest : public RequestLoggingTest {
protected:
    std::string expected_tunnel() const { return "localhost:" + std::to_string(mock().https_port()); }
    std::vector<mock_request> tunnels() const { return mock().requests("CONNECT", expected_tunnel()); }
};

TEST_F(ProxyTest, TransferGoesThroughTheProxyWithItsCredentials) {
    settings->set_proxy_server("127.0.0.1");
    settings->set_proxy_port(std::to_string(mock().http_port()) + "abc");
    settings->set_proxy_username("proxy-user");
    settings->set_proxy_password_hash("proxy-pass");
    request r("/messages", mock().host(), "k");
    // The mock refuses the tunnel; what matters is who was asked.
    EXPECT_THROW(r.perform(method_post), WLCore::Network::CurlError);
    // First without credentials; the proxy names the kind it takes, and the
    // client asks again with them.
    const auto asked = tunnels();
    ASSERT_EQ(2u, asked.size()) << "the proxy was not used";
    EXPECT_EQ("http", asked[1].scheme);
    EXPECT_FALSE(asked[0].has_header("Proxy-Authorization"));
    EXPECT_EQ("Basic " + base64_encode("proxy-user:proxy-pass"), asked[1].header("Proxy-Authorization"));
    EXPECT_TRUE(mock().requests("POST", "/messages").empty());

    EXPECT_TRUE(logged(":128:[network] Proxy user:pwd [redacted]\n"));
    EXPECT_FALSE(logged("proxy-user")) << log_text();
    EXPECT_FALSE(logged("proxy-pass")) << log_text();
}

TEST_F(ProxyTest, ShortCredentialsNeverReachTheLibrarysVerboseText) {
    // Too short to be hidden wherever they appear; the library's own line
    // naming the user must still not show it.
    settings->set_proxy_server("127.0.0.1");
    settings->set_proxy_port(std::to_string(mock().http_port()));
    settings->set_proxy_username("ann");
    settings->set_proxy_password_hash("pw1");
    request r("/messages", mock().host(), "k");
    EXPECT_THROW(r.perform(method_post), WLCore::Network::CurlError);
    ASSERT_EQ(2u, tunnels().size());
    EXPECT_EQ("Basic " + base64_encode("ann:pw1"), tunnels()[1].header("Proxy-Authorization"));
    EXPECT_TRUE(logged("with user '[redacted]'")) << log_text();
    EXPECT_FALSE(logged("'ann'")) << log_text();
    EXPECT_FALSE(logged("pw1")) << log_text();
}

TEST_F(ProxyTest, CredentialsReachTheProxyByteForByte) {
    // A colon in the user name, a percent sign, a plus and a space: none may
    // be read as a separator or an escape on the way.
    settings->set_proxy_server("127.0.0.1");
    settings->set_proxy_port(std::to_string(mock().http_port()));
    settings->set_proxy_username("domain:user");
    settings->set_proxy_password_hash("p%41ss+ w\xC3\xA9rd");
    request r("/messages", mock().host(), "k");
    EXPECT_THROW(r.perform(method_post), WLCore::Network::CurlError);
    ASSERT_EQ(2u, tunnels().size());
    EXPECT_EQ("Basic " + base64_encode("domain:user:p%41ss+ w\xC3\xA9rd"), tunnels()[1].header("Proxy-Authorization"));
}

TEST_F(ProxyTest, CredentialsNeedBothUserNameAndPassword) {
    settings->set_proxy_server("127.0.0.1");
    settings->set_proxy_port(std::to_string(mock().http_port()));
    settings->set_proxy_username("proxy-user");
    request r("/messages", mock().host(), "k");
    EXPECT_THROW(r.perform(method_post), WLCore::Network::CurlError);
    const auto asked = tunnels();
    ASSERT_EQ(1u, asked.size());
    EXPECT_FALSE(asked[0].has_header("Proxy-Authorization"));
    EXPECT_FALSE(logged("Proxy user:pwd"));
}

}  // namespace
}  // namespace tests
}  // namespace wl
