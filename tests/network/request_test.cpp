// The request layer against the local mock service: what reaches the wire,
// what comes back, and how transfers fail.

#include "network/request.h"

#include <gtest/gtest.h>

#include <chrono>

#include <curl/curl.h>

#include <algorithm>
#include <string>
#include <vector>

#include "WLCore/strings.h"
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
using network::response;

const std::vector<std::string> common_fields = {"account_key", "computer_name", "os_username",
                                                "client_version", "os_id", "data_version"};

std::vector<std::string> with_common_fields(const std::vector<std::string>& own) {
    std::vector<std::string> names = common_fields;
    names.insert(names.end(), own.begin(), own.end());
    return names;
}

class RequestTest : public network_test {};

TEST_F(RequestTest, FormPostSendsTheSixCommonFieldsFirstThenTheCallsOwnInOrder) {
    request r("/messages", mock().host(), "given-key");
    r.add_param("zeta", "1");
    r.add_param("alpha", "two words");
    const response reply = r.perform(method_post);
    EXPECT_EQ(200, reply.status);

    const auto records = mock().requests("POST", "/messages");
    ASSERT_EQ(1u, records.size());
    const mock_request& sent = records[0];
    EXPECT_TRUE(sent.multipart) << sent.multipart_error;
    EXPECT_EQ(0u, sent.header("Content-Type").find("multipart/form-data"));
    EXPECT_EQ(with_common_fields({"zeta", "alpha"}), sent.part_names());
    EXPECT_EQ("given-key", sent.field("account_key"));
    EXPECT_EQ("DESKTOP-7", sent.field("computer_name"));
    EXPECT_EQ("pat", sent.field("os_username"));
    EXPECT_EQ(wl::client_version, sent.field("client_version"));
    EXPECT_EQ("1", sent.field("os_id"));
    EXPECT_EQ("2", sent.field("data_version"));
    EXPECT_EQ("1", sent.field("zeta"));
    EXPECT_EQ("two words", sent.field("alpha"));
    for (const auto& part : sent.parts) EXPECT_FALSE(part.has_file_name) << part.name;
}

TEST_F(RequestTest, FieldValuesTravelByteForByte) {
    request r("/messages", mock().host(), "");
    const std::string odd("a&b=c\r\n\"quoted\"\xc3\xa9", 18);
    r.add_param("odd", odd);
    r.add_param("empty", "");
    r.perform(method_post);
    const auto sent = mock().requests("POST", "/messages").at(0);
    EXPECT_EQ("", sent.field("account_key"));
    EXPECT_EQ(odd, sent.field("odd"));
    EXPECT_EQ("", sent.field("empty"));
}

TEST_F(RequestTest, PostWithABodySendsOnlyTheBody) {
    request r("/api/resource/users/settings", mock().host(), "given-key");
    r.add_param("ignored", "x");
    r.add_header("Content-Type", "application/json; charset=utf-8");
    r._body = R"({"setting_id":600,"setting_value":true})";
    r.perform(method_post);
    const auto sent = mock().requests("POST", "/api/resource/users/settings").at(0);
    EXPECT_FALSE(sent.multipart);
    EXPECT_EQ(R"({"setting_id":600,"setting_value":true})", sent.body);
    EXPECT_EQ("application/json; charset=utf-8", sent.header("Content-Type"));
    EXPECT_EQ(std::string::npos, sent.body.find("given-key"));
}

TEST_F(RequestTest, GetSendsNeitherFieldsNorBody) {
    request r("/api/resource/web_notifications?filter=unread", mock().host(), "given-key");
    r.perform(method_get);
    const auto sent = mock().requests("GET", "/api/resource/web_notifications").at(0);
    EXPECT_EQ("/api/resource/web_notifications?filter=unread", sent.target);
    EXPECT_EQ("", sent.body);
    EXPECT_FALSE(sent.has_header("Content-Type"));
    EXPECT_FALSE(sent.multipart);
}

TEST_F(RequestTest, EveryTransferIsHttp11WithoutAlpnUnderOurUserAgent) {
    request r("/messages", mock().host(), "k");
    r.perform(method_post);
    const auto sent = mock().requests().at(0);
    EXPECT_EQ("https", sent.scheme);
    EXPECT_EQ("", sent.alpn) << "ALPN must not be offered";
    EXPECT_EQ("HTTP/1.1", sent.http_version);
    EXPECT_EQ(std::string("Wendlow Client v") + wl::client_version, sent.header("User-Agent"));
    EXPECT_EQ(mock().host(), sent.header("Host"));
    EXPECT_NE(std::string::npos, sent.header("Accept-Encoding").find("gzip"));
}

TEST_F(RequestTest, HeadersGoOutInTheOrderAdded) {
    request r("/api/resource/user_global_states", mock().host(), "k");
    r.add_header("X-Second", "2");
    r.add_header("X-First", "1");
    r.add_header("Accept", "application/json");
    r.perform(method_get);
    const auto names = mock().requests().at(0).header_names();
    const auto at = [&](const std::string& name) { return std::find(names.begin(), names.end(), name) - names.begin(); };
    ASSERT_LT(at("Accept"), static_cast<long>(names.size()));
    EXPECT_LT(at("X-Second"), at("X-First"));
    EXPECT_LT(at("X-First"), at("Accept"));
    EXPECT_EQ("application/json", mock().requests().at(0).header("Accept"));
}

TEST_F(RequestTest, GzipReplyArrivesDecoded) {
    mock_reply reply = mock_reply::json({{"messages", {1, 2}}});
    reply.gzip = true;
    mock().script("POST", "/messages", reply);
    request r("/messages", mock().host(), "k");
    EXPECT_EQ(R"({"messages":[1,2]})", r.perform(method_post).body);
}

TEST_F(RequestTest, ReplyHeadersKeepTheFirstValueOfEachName) {
    mock_reply reply = mock_reply::json({});
    reply.headers = {{"Set-Cookie", "first=1"}, {"Set-Cookie", "second=2"}, {"X-Extra", "v: with colon"}};
    mock().script("POST", "/messages", reply);
    request r("/messages", mock().host(), "k");
    const response result = r.perform(method_post);
    EXPECT_EQ("first=1", result.headers.at("Set-Cookie"));
    EXPECT_EQ("v: with colon", result.headers.at("X-Extra"));
    EXPECT_EQ("application/json", result.headers.at("Content-Type"));
    EXPECT_EQ(0u, result.headers.count("HTTP/1.1 200 OK"));
}

TEST_F(RequestTest, ErrorStatusReturnsNormallyAndFailsTheStatusCheck) {
    mock().script("POST", "/messages", mock_reply::text("gone", 404));
    request r("/messages", mock().host(), "k");
    const response result = r.perform(method_post);
    EXPECT_EQ(404, result.status);
    EXPECT_EQ("gone", result.body);
    try {
        WLCore::Network::API::validate_response_status_code(result, 200);
        FAIL() << "no exception";
    } catch (const WLCore::Network::UnexpectedHTTPCode& error) {
        EXPECT_EQ(404, error.status_code);
    }
}

TEST_F(RequestTest, FilePartCarriesItsNameAndRawBytesAfterTheGzFlag) {
    const std::string bytes("\x1f\x8b\x08\x00\x00\xff binary\r\n--", 17);
    for (const bool gzipped : {true, false}) {
        mock().reset();
        request r("/collect", mock().host(), "k");
        r.add_file("5b1e.wlg", bytes, gzipped);
        r.add_param("file_uuid", "5b1e");
        r.perform(method_post);
        const auto sent = mock().requests("POST", "/collect").at(0);
        EXPECT_EQ(with_common_fields({"gz", "file", "file_uuid"}), sent.part_names());
        EXPECT_EQ(gzipped ? "1" : "0", sent.field("gz"));
        const mock_part* file = sent.part("file");
        ASSERT_NE(nullptr, file);
        EXPECT_TRUE(file->has_file_name);
        EXPECT_EQ("5b1e.wlg", file->file_name);
        EXPECT_EQ(bytes, file->data);
    }
}

TEST_F(RequestTest, DownloadWritesTheRawReplyIntoATruncatedFile) {
    const std::string bytes("MZ\x00\x01 installer \xff\r\n", 17);
    mock_reply reply = mock_reply::text(bytes, 200, "application/octet-stream");
    mock().script("GET", "/installers/WendlowInstallerBeta.exe", reply);
    folder.temp().write_file("target.exe", std::string(200, 'x'));
    request r("/installers/WendlowInstallerBeta.exe", mock().host(), "k");
    const response result = r.perform_download_request(folder.temp().file("target.exe"));
    EXPECT_EQ(200, result.status);
    EXPECT_EQ("", result.body);
    EXPECT_EQ(bytes, folder.temp().read_file("target.exe"));
    const auto sent = mock().requests().at(0);
    EXPECT_EQ("GET", sent.method);
    EXPECT_FALSE(sent.multipart);
}

TEST_F(RequestTest, DownloadOfAnErrorStatusReturnsTheStatus) {
    mock().script("GET", "/installers/WendlowInstallerBeta.exe", mock_reply::text("no", 404));
    request r("/installers/WendlowInstallerBeta.exe", mock().host(), "k");
    EXPECT_EQ(404, r.perform_download_request(folder.temp().file("t.exe")).status);
}

TEST_F(RequestTest, DownloadIntoAFolderThatDoesNotExistFailsWithTheUnhandledText) {
    request r("/qk_client", mock().host(), "k");
    try {
        r.perform_download_request(folder.temp().file("missing/folder/page.html"));
        FAIL() << "no exception";
    } catch (const WLCore::Network::CurlError&) {
        FAIL() << "a local file is no transfer failure";
    } catch (const WLCore::Network::Exception& error) {
        EXPECT_EQ(get_string("status_error_unhandled_error"), error.message);
    }
    EXPECT_TRUE(mock().requests().empty());
}

TEST_F(RequestTest, RefusedConnectionIsACurlErrorSayingTheInternetIsUnavailable) {
    request r("/messages", closed_host(), "k");
    try {
        r.perform(method_post);
        FAIL() << "no exception";
    } catch (const WLCore::Network::CurlError& error) {
        EXPECT_EQ(get_string("status_error_internet_unavailable"), error.message);
    }
}

TEST_F(RequestTest, ConnectionClosedWithoutAReplyIsACurlError) {
    mock_reply reply;
    reply.drop_connection = true;
    mock().script("POST", "/messages", reply);
    request r("/messages", mock().host(), "k");
    try {
        r.perform(method_post);
        FAIL() << "no exception";
    } catch (const WLCore::Network::CurlError& error) {
        // 52 (empty reply); wine's Schannel reports the missing close_notify
        // as a receive error (56), which the probe then explains.
        const std::string empty_reply = network::curl_status_text(52);
        const std::string receive_error = get_string("status_error_unable_to_resolve");
        EXPECT_TRUE(error.message == empty_reply || error.message == receive_error) << error.message;
    }
}

TEST_F(RequestTest, CertificateFromAnUntrustedAuthorityFailsEvenWithTheCorporateWorkaround) {
    network::tests::set_certificate_authority_file(mock().untrusted_ca_file());
    for (const bool workaround : {false, true}) {
        settings->set_corporate_network_workaround(workaround);
        request r("/messages", mock().host(), "k");
        EXPECT_THROW(r.perform(method_post), WLCore::Network::CurlError) << "workaround " << workaround;
    }
    EXPECT_TRUE(mock().requests().empty());
}

TEST_F(RequestTest, CorporateWorkaroundStillTalksToATrustedService) {
    settings->set_corporate_network_workaround(true);
    request r("/messages", mock().host(), "k");
    EXPECT_EQ(200, r.perform(method_post).status);
}

TEST_F(RequestTest, RedirectToPlainHttpIsNotFollowed) {
    mock_reply reply = mock_reply::text("", 302);
    reply.headers = {{"Location", "http://" + mock().plain_host() + "/messages"}};
    mock().script("POST", "/messages", reply);
    request r("/messages", mock().host(), "secret-key");
    EXPECT_THROW(r.perform(method_post), WLCore::Network::Exception);
    for (const auto& sent : mock().requests()) EXPECT_EQ("https", sent.scheme) << sent.target;
}

TEST_F(RequestTest, RedirectToHttpsIsFollowed) {
    mock_reply reply = mock_reply::text("", 302);
    reply.headers = {{"Location", "https://" + mock().host() + "/api/alerts"}};
    mock().script("POST", "/messages", reply);
    mock().script("POST", "/api/alerts", mock_reply::json({{"alerts", {"A"}}}));
    request r("/messages", mock().host(), "k");
    const response result = r.perform(method_post);
    EXPECT_EQ(200, result.status);
    EXPECT_EQ(R"({"alerts":["A"]})", result.body);
    EXPECT_EQ(1u, mock().requests("POST", "/api/alerts").size());
}

TEST_F(RequestTest, PathsThatCouldLeaveTheHostAreRefusedBeforeAnyTransfer) {
    const std::string unsafe[] = {"",       "messages",  "//evil.example/x", "/a@evil.example", "/a\\b",
                                  "/a b",   "/a\tb",     "/a\nb",            "/a\rb",           std::string("/a\0b", 4),
                                  "/a\x7f", "\\/x",      "@evil.example/x",  "/x?y=@z"};
    for (const auto& path : unsafe) {
        EXPECT_FALSE(network::is_safe_request_path(path)) << path;
        try {
            request r(path, mock().host(), "k");
            r.perform(method_post);
            ADD_FAILURE() << "accepted " << path;
        } catch (const WLCore::Network::CurlError&) {
            ADD_FAILURE() << "transfer tried for " << path;
        } catch (const WLCore::Network::Exception& error) {
            EXPECT_EQ(get_string("status_error_unhandled_error"), error.message);
        }
    }
    EXPECT_TRUE(mock().requests().empty());
    for (const std::string safe : {"/", "/activate", "/api/client_browser_support?os_id=1&browser_support_version=1",
                                   "/installers/WendlowInstaller_X.exe", "/a/b%20c"})
        EXPECT_TRUE(network::is_safe_request_path(safe)) << safe;
}

TEST_F(RequestTest, ProxyPortIsTheLeadingDigitsOfTheSetting) {
    const struct {
        const char* text;
        long port;
    } rows[] = {{"8080", 8080}, {"8080abc", 8080}, {"abc", 0}, {"", 0}, {" 80", 0}, {"3128:1", 3128}, {"0", 0}};
    for (const auto& row : rows) EXPECT_EQ(row.port, network::proxy_port_number(row.text)) << row.text;
}

TEST_F(RequestTest, ProxyServerWithoutAPortIsNotUsed) {
    settings->set_proxy_server("localhost");
    settings->set_proxy_port("");
    request r("/messages", mock().host(), "k");
    EXPECT_EQ(200, r.perform(method_post).status);
    EXPECT_EQ(1u, mock().requests("POST", "/messages").size());
}

TEST_F(RequestTest, WholeTransferIsCutAtTheTotalTimeLimit) {
    EXPECT_EQ(std::chrono::milliseconds(10000), network::request_limits().total_time);
    EXPECT_EQ(std::chrono::milliseconds(3000), network::request_limits().connect_time);
    network::request_limits limits;
    limits.total_time = std::chrono::milliseconds(300);
    scoped_request_limits shortened(limits);
    mock_reply reply = mock_reply::json({});
    reply.delay_seconds = 5;
    mock().script("POST", "/messages", reply);
    request r("/messages", mock().host(), "k");
    try {
        r.perform(method_post);
        FAIL() << "no exception";
    } catch (const WLCore::Network::CurlError& error) {
        EXPECT_EQ(get_string("status_error_connection_timeout"), error.message);
    }
}

TEST(CurlStatusTextTest, EachCodeGivesItsStatusLineText) {
    const struct {
        int code;
        const char* key;
    } rows[] = {{5, "status_error_proxy_settings"},   {7, "status_error_internet_unavailable"},
                {28, "status_error_connection_timeout"}, {35, "status_error_firewall_blocking"}};
    EXPECT_EQ("CURLE_OK", network::curl_status_text(0));
    for (const auto& row : rows) EXPECT_EQ(get_string(row.key), network::curl_status_text(row.code)) << row.code;
    for (const int other : {1, 23, 52, 60, 77}) {
        const std::string text = network::curl_status_text(other);
        const std::string start = get_string("status_error_unhandled_error") + std::to_string(other) + "): ";
        EXPECT_EQ(0u, text.find(start)) << text;
        EXPECT_GT(text.size(), start.size()) << "the library's description follows";
    }
}

class ConnectivityProbeTest : public mock_service_test {
protected:
    void TearDown() override { network::tests::set_connectivity_probe_address(std::string()); }
};

TEST_F(ConnectivityProbeTest, ResolveSendAndReceiveErrorsAskTheProbe) {
    network::tests::set_connectivity_probe_address("http://" + mock().plain_host() + "/");
    for (const int code : {6, 55, 56})
        EXPECT_EQ(get_string("status_error_unable_to_resolve"), network::curl_status_text(code)) << code;
    const auto probes = mock().requests("GET", "/");
    ASSERT_EQ(3u, probes.size());
    EXPECT_EQ("http", probes[0].scheme);

    network::tests::set_connectivity_probe_address("http://localhost:1/");
    for (const int code : {6, 55, 56})
        EXPECT_EQ(get_string("status_error_internet_unavailable"), network::curl_status_text(code)) << code;
}

TEST_F(ConnectivityProbeTest, ProbeGivesUpWithinTheTransferLimit) {
    network::request_limits limits;
    limits.total_time = std::chrono::milliseconds(300);
    scoped_request_limits shortened(limits);
    mock_reply slow = mock_reply::text("home", 200, "text/html");
    slow.delay_seconds = 5;
    mock().script("GET", "/", slow);
    network::tests::set_connectivity_probe_address("http://" + mock().plain_host() + "/");
    EXPECT_EQ(get_string("status_error_internet_unavailable"), network::curl_status_text(6));
}

}  // namespace
}  // namespace tests
}  // namespace wl

namespace {

TEST(RequestOptionsTest, RevocationIsBestEffortForOrdinaryRequestsAndTheWorkaroundKeepsItsOwn) {
    using wl::network::tls_options;
    EXPECT_EQ(tls_options(false), static_cast<long>(CURLSSLOPT_REVOKE_BEST_EFFORT));
    EXPECT_EQ(tls_options(true), static_cast<long>(CURLSSLOPT_NATIVE_CA | CURLSSLOPT_NO_REVOKE));
    // Neither form ever turns verification of the peer off.
    EXPECT_EQ(tls_options(false) & CURLSSLOPT_ALLOW_BEAST, 0);
}

TEST(RequestOptionsTest, TheProxyMayAskForAnyAuthenticationMethod) {
    const unsigned long methods = wl::network::proxy_authentication_methods();
    for (unsigned long method : {CURLAUTH_BASIC, CURLAUTH_DIGEST, CURLAUTH_NTLM, CURLAUTH_NEGOTIATE}) {
        EXPECT_NE(methods & method, 0u) << method;
    }
}

}  // namespace
