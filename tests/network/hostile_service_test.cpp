// The service client against a broken or hostile service: replies that
// inflate without end, redirects that lead the keys elsewhere or nowhere,
// replies that echo keys, keys that would add header lines, bodies too long
// for the log, and upload replies that report an error the rule misreads.

#include "network/api.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "WLCore/redaction.h"
#include "WLCore/strings.h"
#include "support/network_fixture.h"
#include "support/temp_folder.h"

namespace wl {
namespace tests {
namespace {

using namespace WLCore::Network;
using network::method_post;
using network::request;
using network::response;
using nlohmann::json;

// The failure text of a transfer this layer stopped itself.
std::string stopped_text() { return get_string("status_error_unhandled_error"); }

class HostileServiceTest : public network_test {
protected:
    // Runs `call`, which must fail with an exception of the family; gives
    // its message.
    template <typename Call>
    static std::string failure_of(Call&& call) {
        try {
            call();
        } catch (const Exception& error) {
            return error.message;
        }
        ADD_FAILURE() << "the call succeeded";
        return std::string();
    }

    // Nothing anywhere in the log of the values that must never show.
    void expect_log_without(const std::vector<std::string>& values) {
        const std::string text = log_text();
        for (const auto& value : values) EXPECT_EQ(std::string::npos, text.find(value)) << value;
    }

    temp_folder files;
};

TEST_F(HostileServiceTest, CompressedReplyThatInflatesPastTheBodyLimitFailsWithoutGrowing) {
    // 64 MiB decoded from about 64 KiB sent: far past the product's limit.
    mock_reply bomb = mock_reply::json({});
    bomb.inflate_to = 64u * 1024 * 1024;
    mock().script("POST", "/messages", bomb);
    request r("/messages", mock().host(), "k");
    EXPECT_EQ(stopped_text(), failure_of([&] { r.perform(method_post); }));
    EXPECT_TRUE(logged("passed the limit of")) << log_text();
}

TEST_F(HostileServiceTest, BodyLimitCountsDecodedBytesPlainOrCompressed) {
    network::request_limits limits;
    limits.reply_body_bytes = 1000;
    scoped_request_limits shortened(limits);
    const struct {
        std::size_t size;
        bool gzip;
        bool kept;
    } cases[] = {{1000, false, true}, {1001, false, false}, {1000, true, true}, {1001, true, false}};
    for (const auto& one : cases) {
        mock_reply reply = mock_reply::text(std::string(one.size, 'x'));
        reply.gzip = one.gzip;
        mock().script("POST", "/messages", reply);
        request r("/messages", mock().host(), "k");
        if (one.kept) {
            EXPECT_EQ(one.size, r.perform(method_post).body.size()) << one.size << " gzip " << one.gzip;
        } else {
            EXPECT_EQ(stopped_text(), failure_of([&] { r.perform(method_post); })) << one.size << " gzip " << one.gzip;
        }
    }
}

TEST_F(HostileServiceTest, DownloadStopsAtItsOwnLargerLimit) {
    network::request_limits limits;
    limits.reply_body_bytes = 100;
    limits.download_bytes = 4096;
    scoped_request_limits shortened(limits);
    const std::string target = files.file("download.bin");
    const struct {
        std::size_t size;
        bool kept;
    } cases[] = {{4096, true}, {4097, false}};
    for (const auto& one : cases) {
        mock_reply reply = mock_reply::text(std::string(one.size, 'x'), 200, "application/octet-stream");
        reply.gzip = true;
        mock().script("GET", "/qk_client", reply);
        request r("/qk_client", mock().host(), "k");
        if (one.kept) {
            EXPECT_EQ(200, r.perform_download_request(target).status);
            EXPECT_EQ(one.size, files.read_file("download.bin").size());
        } else {
            EXPECT_EQ(stopped_text(), failure_of([&] { r.perform_download_request(target); }));
        }
    }
}

TEST_F(HostileServiceTest, RedirectToAnotherHostSendsNothingThereAndIsNoResult) {
    // 127.0.0.1 is the same server under another host name: only the Host
    // header tells where a request went.
    const std::string elsewhere = "https://" + mock().loopback_host() + "/activate";
    for (const int status : {301, 302, 303, 307, 308}) {
        mock().reset();
        mock().script("POST", "/activate", mock_reply::redirect(status, elsewhere));
        EXPECT_EQ(stopped_text(), failure_of([] { API::activate_enterprise("team-key-123456"); })) << status;
        const auto sent = mock().requests();
        ASSERT_EQ(1u, sent.size()) << status;
        EXPECT_EQ(mock().host(), sent[0].header("Host")) << status;
        EXPECT_TRUE(mock().tls_failures().empty()) << status << ": a connection to the other host was tried";
    }
}

TEST_F(HostileServiceTest, RedirectOnTheSameHostIsFollowedRelativeOrAbsolute) {
    for (const std::string& location : {std::string("/api/alerts"), "https://" + mock().host() + "/api/alerts"}) {
        mock().reset();
        mock().script("POST", "/messages", mock_reply::redirect(307, location));
        mock().script("POST", "/api/alerts", mock_reply::json({{"alerts", {"A"}}}));
        request r("/messages", mock().host(), "k");
        const response result = r.perform(method_post);
        EXPECT_EQ(200, result.status) << location;
        EXPECT_EQ(R"({"alerts":["A"]})", result.body) << location;
        // The map holds the final reply's headers, not the redirect's.
        EXPECT_EQ(0u, result.headers.count("Location")) << location;
    }
}

TEST_F(HostileServiceTest, RedirectToItselfEndsAfterAFewRequests) {
    mock().script("POST", "/messages", mock_reply::redirect(307, "/messages"));
    request r("/messages", mock().host(), "k");
    EXPECT_THROW(r.perform(method_post), CurlError);
    const auto sent = mock().requests("POST", "/messages");
    EXPECT_EQ(static_cast<std::size_t>(network::current_request_limits().redirects) + 1, sent.size());
}

TEST_F(HostileServiceTest, RedirectWrittenWithoutABlankOrWithATabStillLeadsNowhereElse) {
    // libcurl reads these Location lines as well as the usual form.
    const std::string elsewhere = "https://" + mock().loopback_host() + "/activate";
    for (const std::string& line : {"Location:" + elsewhere, "Location:\t" + elsewhere, "location:   " + elsewhere}) {
        for (const int status : {301, 302, 303, 307, 308}) {
            mock().reset();
            mock_reply reply = mock_reply::text("", status);
            reply.raw_header_lines = {line};
            mock().script("POST", "/activate", reply);
            EXPECT_EQ(stopped_text(), failure_of([] { API::activate_enterprise("team-key-123456"); })) << line << " " << status;
            const auto sent = mock().requests();
            ASSERT_EQ(1u, sent.size()) << line << " " << status;
            EXPECT_EQ(mock().host(), sent[0].header("Host")) << line << " " << status;
        }
    }
}

TEST_F(HostileServiceTest, RedirectsLeadOnlyToTheRequestsOwnSchemeHostAndPort) {
    const std::string port = std::to_string(mock().https_port());
    const std::string refused[] = {
        "https://" + mock().loopback_host() + "/api/alerts",                  // another host name
        "//" + mock().loopback_host() + "/api/alerts",                        // the same, scheme-relative
        "http://localhost:" + port + "/api/alerts",                           // plain http
        "https://localhost:" + std::to_string(mock().http_port()) + "/x",     // another port
        "https://localhost/api/alerts",                                       // the scheme's usual port
        "https://user:secret-pass@localhost:" + port + "/api/alerts",         // credentials for the host
    };
    for (const std::string& location : refused) {
        mock().reset();
        mock().script("POST", "/messages", mock_reply::redirect(307, location));
        request r("/messages", mock().host(), "k");
        EXPECT_EQ(stopped_text(), failure_of([&] { r.perform(method_post); })) << location;
        EXPECT_EQ(1u, mock().requests().size()) << location;
    }
    EXPECT_FALSE(logged("secret-pass")) << log_text();

    // The same origin in another spelling is the same origin.
    for (const std::string& location : {"https://LOCALHOST:" + port + "/api/alerts", std::string("api/alerts")}) {
        mock().reset();
        mock().script("POST", "/messages", mock_reply::redirect(308, location));
        request r("/messages", mock().host(), "k");
        EXPECT_EQ(200, r.perform(method_post).status) << location;
        EXPECT_EQ(1u, mock().requests("POST", "/api/alerts").size()) << location;
    }
}

TEST_F(HostileServiceTest, A303AsksWithAGetAndOtherRedirectsRepeatTheMethodAndItsBody) {
    mock().script("GET", "/api/alerts", mock_reply::json({{"alerts", json::array()}}));
    for (const int status : {301, 302, 303, 307, 308}) {
        mock().reset();
        mock().script("POST", "/messages", mock_reply::redirect(status, "/api/alerts"));
        mock().script("GET", "/api/alerts", mock_reply::json({{"alerts", json::array()}}));
        request r("/messages", mock().host(), "given-key");
        r.add_param("zeta", "1");
        EXPECT_EQ(200, r.perform(method_post).status) << status;
        const auto sent = mock().requests();
        ASSERT_EQ(2u, sent.size()) << status;
        if (status == 303) {
            EXPECT_EQ("GET", sent[1].method);
            EXPECT_TRUE(sent[1].body.empty());
        } else {
            EXPECT_EQ("POST", sent[1].method) << status;
            EXPECT_EQ("1", sent[1].field("zeta")) << status;
            EXPECT_EQ("given-key", sent[1].field("account_key")) << status;
        }
    }
}

TEST_F(HostileServiceTest, AHostThatIsMoreThanAHostAndPortIsRefusedWithALogLine) {
    log_level(0xffffffffu);
    files.write_file("0f1e2d3c-4b5a-4697-8877-665544332211.wlc", "a,b\r\n");
    const std::string path = files.file("0f1e2d3c-4b5a-4697-8877-665544332211.wlc");
    const std::string host = mock().host();
    const std::string refused[] = {
        "mirror-user:mirror-pass@" + host, "mirror-user@" + host, host + "/collect?x=", host + "?x=y", host + "#f",
        host + "/", "evil.example\\@" + host, host + " ", " " + host, host + ":", host + "@evil.example",
        "[::1", "localhost:99999", "localhost:0x1f", "", host + "%2F",
    };
    for (const std::string& mirror : refused) {
        mock().reset();
        EXPECT_EQ(stopped_text(), failure_of([&] { API::upload_activity_log(path, mirror, "mirror-account-key-77"); }))
            << mirror;
        EXPECT_TRUE(mock().requests().empty()) << mirror;
    }
    EXPECT_TRUE(logged("[network::request] refused host: not a host name or address with an optional port"));
    expect_log_without({"mirror-pass", "mirror-account-key-77"});

    for (const std::string& accepted : {host, mock().loopback_host(), std::string("app.example"), std::string("APP.Example:8443"),
                                        std::string("[::1]:443"), std::string("[::1]")})
        EXPECT_TRUE(network::is_service_host(accepted)) << accepted;
    EXPECT_NO_THROW(API::upload_activity_log(path, host, "mirror-account-key-77"));
}

TEST_F(HostileServiceTest, UploadedContentsNeverReachTheLogEvenWhenEchoedEscaped) {
    log_level(0xffffffffu);
    // Line breaks, quotes, a back-slash and letters beyond ASCII: each
    // written otherwise inside a JSON text.
    const std::string uploaded_log = "20240601T120000:2:first \"quoted\" line\\n\r\nsecond line, caf\xC3\xA9 notes\r\n";
    const std::string activity = "notepad,DESKTOP-7,,pat,notepad.exe,,1.0,\"plan\" for caf\xC3\xA9.txt,,1,2\r\n";
    files.write_file("0f1e2d3c-4b5a-4697-8877-665544332211.wlc", activity);
    const std::string path = files.file("0f1e2d3c-4b5a-4697-8877-665544332211.wlc");
    for (const int status : {400, 200}) {
        mock().reset();
        for (const char* endpoint : {"/debug_log", "/collect"}) {
            mock_reply echo = mock_reply::text("refused: ", status);
            echo.echo_request = true;
            echo.echo_json = true;
            mock().script("POST", endpoint, echo);
        }
        if (status == 200) {
            EXPECT_NO_THROW(API::upload_debug_log(uploaded_log));
        } else {
            EXPECT_THROW(API::upload_debug_log(uploaded_log), UnexpectedHTTPCode);
        }
        EXPECT_THROW(API::upload_activity_log(path, mock().host(), "account-key-1"), Exception) << status;
    }
    EXPECT_TRUE(logged("refused: ")) << "the echoing bodies are logged";
    std::vector<std::string> hidden;
    for (const std::string& sent : {uploaded_log, activity}) {
        hidden.push_back(sent);
        hidden.push_back(json(sent).dump().substr(1, json(sent).dump().size() - 2));
        const std::string ascii = json(sent).dump(-1, ' ', true);
        hidden.push_back(ascii.substr(1, ascii.size() - 2));
    }
    hidden.push_back("second line");
    hidden.push_back("for caf");
    expect_log_without(hidden);
}

TEST_F(HostileServiceTest, ReplyEchoingAMirroredKeyOrTheFileNeverShowsThemInTheFullLog) {
    log_level(0xffffffffu);
    const std::string mirror_key = "mirror-account-key-77";
    settings->set_mirrored_accounts({{mock().host(), mirror_key}});
    const std::string contents = "notepad,DESKTOP-7,,pat,notepad.exe,,1.0,secret plan.txt,,1,2\r\n";
    files.write_file("0f1e2d3c-4b5a-4697-8877-665544332211.wlc", contents);
    const std::string path = files.file("0f1e2d3c-4b5a-4697-8877-665544332211.wlc");

    for (const int status : {400, 200}) {
        mock().reset();
        mock_reply echo = mock_reply::text("refused: ", status);
        echo.echo_request = true;
        mock().script("POST", "/collect", echo);
        EXPECT_THROW(API::upload_activity_log(path, mock().host(), mirror_key), Exception) << status;
    }
    // The service's own error texts reach the log and the status line.
    mock().script("POST", "/collect",
                  mock_reply::json({{"c", {1, "bad " + mirror_key}}, {"error", "key account-key-1 refused"}}));
    const std::string message = failure_of([&] { API::upload_activity_log(path, mock().host(), mirror_key); });
    EXPECT_EQ("key " + redacted() + " refused", message);

    EXPECT_TRUE(logged("refused: ")) << "the echoing body is logged";
    expect_log_without({mirror_key, "account-key-1", "data-key-1", "secret plan.txt"});
}

TEST_F(HostileServiceTest, SignInReplyWithAControlCharacterOrAnAbsurdKeyIsAParseError) {
    const json replies[] = {
        {{"account_key", "A"}, {"data_key", "abc\r\nX-Injected: yes"}},
        {{"account_key", "abc\r\nX-Injected: yes"}},
        {{"account_key", std::string("a\0b", 3)}},
        {{"account_key", "A"}, {"data_key", "tab\there"}},
        {{"account_key", std::string(network::longest_credential + 1, 'k')}},
    };
    for (const auto& reply : replies) {
        mock().script("POST", "/activate", mock_reply::json(reply));
        EXPECT_THROW(API::perform_activate("team-key-123456"), ParseError) << reply.dump().substr(0, 80);
        mock().script("POST", "/wlx/activation", mock_reply::json(reply));
        EXPECT_THROW(API::activate_with_token("token-1"), ParseError) << reply.dump().substr(0, 80);
    }
    mock().script("POST", "/activate",
                  mock_reply::json({{"account_key", std::string(network::longest_credential, 'k')}}));
    EXPECT_EQ(network::longest_credential, API::perform_activate(std::string()).account_key.size());
}

TEST_F(HostileServiceTest, HeaderValueWithCrOrLfIsNeverSent) {
    for (const std::string& key : {std::string("abc\r\nX-Injected: yes"), std::string("abc\nX-Injected: yes"),
                                   std::string("abc\rX-Injected: yes")}) {
        mock().reset();
        EXPECT_EQ(stopped_text(), failure_of([&] { API::upload_client_event(key, "opened", 1.5, json::object()); }));
        EXPECT_TRUE(mock().requests().empty());
    }
    request r("/messages", mock().host(), "k");
    EXPECT_THROW(r.add_header("X-Name\r\nX-Injected", "yes"), Exception);
}

TEST_F(HostileServiceTest, TokenWithAControlCharacterIsRefusedBeforeSending) {
    EXPECT_EQ(stopped_text(), failure_of([] { API::activate_with_token("t\r\nX-Injected: yes"); }));
    EXPECT_TRUE(mock().requests().empty());
}

TEST_F(HostileServiceTest, LongReplyBodyReachesTheLogAsABoundedExcerpt) {
    log_level(0xffffffffu);
    mock().script("POST", "/messages", mock_reply::text(std::string(200000, 'z'), 404));
    request r("/messages", mock().host(), "k");
    const response result = r.perform(method_post);
    EXPECT_THROW(API::validate_response_status_code(result, 200), UnexpectedHTTPCode);
    const std::string text = log_text();
    EXPECT_EQ(std::string::npos, text.find(std::string(network::logged_body_bytes + 1, 'z')));
    EXPECT_NE(std::string::npos, text.find(std::string(network::logged_body_bytes, 'z') + "... (200000 bytes)"));
}

TEST(LoggedExcerptTest, SecretsGoBeforeTheCutAndNoPieceOfOneStays) {
    const std::string secret = "secret-key-0123456789";
    const std::size_t cut = network::logged_body_bytes;
    const struct {
        std::string text;
        std::string expected;
    } cases[] = {
        {"a " + secret + " b", "a " + redacted() + " b"},
        {std::string(cut, 'a'), std::string(cut, 'a')},
        {std::string(cut + 1, 'a'), std::string(cut, 'a') + "... (" + std::to_string(cut + 1) + " bytes)"},
        // A secret across the cut: its first bytes would show without the window.
        {std::string(cut - 4, 'a') + secret + "tail",
         (std::string(cut - 4, 'a') + redacted()).substr(0, cut) + "... (" +
             std::to_string(cut - 4 + secret.size() + 4) + " bytes)"},
    };
    for (const auto& one : cases)
        EXPECT_EQ(one.expected, network::logged_excerpt(one.text, {secret})) << one.text.substr(0, 40);
}

TEST(AddressForLogTest, QueryFragmentAndUserInfoNeverShow) {
    const struct {
        std::string address;
        std::string shown;
    } cases[] = {
        {"https://mail.example/inbox?session=abc#m1", "https://mail.example/inbox"},
        {"https://mail.example/#/inbox", "https://mail.example/"},
        {"https://user:pw@mail.example:8443/a?b", "https://mail.example:8443/a"},
        {"https://user@mail.example", "https://mail.example"},
        {"https://mail.example/a@b/c", "https://mail.example/a@b/c"},
        {"https://site.example/focus/url/https%3A%2F%2Fmail.example%2Finbox%3Fsession%3Dabc",
         "https://site.example/focus/url/https%3A%2F%2Fmail.example%2Finbox"},
        {"https://site.example/focus/url/https%3A%2F%2Fmail.example%2F%23inbox", "https://site.example/focus/url/https%3A%2F%2Fmail.example%2F"},
        {"about:blank", "about:blank"},
        {"", ""},
    };
    for (const auto& one : cases) EXPECT_EQ(one.shown, address_for_log(one.address)) << one.address;
}

TEST_F(HostileServiceTest, UploadReplyWithAnUnreadableErrorCodeKeepsTheFile) {
    files.write_file("0f1e2d3c-4b5a-4697-8877-665544332211.wlc", "a,b\r\n");
    const std::string path = files.file("0f1e2d3c-4b5a-4697-8877-665544332211.wlc");
    const struct {
        std::string reply;
        bool accepted;
    } cases[] = {
        {"{}", true},
        {R"({"c":[0,"ok"]})", true},
        {R"({"c":[7]})", true},
        // No error array: the status is the service's word.
        {"[]", true},
        {R"("text")", true},
        {R"({"c":[-1,"x"]})", false},
        {R"({"c":["4","x"]})", false},
        {R"({"c":[1.5,"x"]})", false},
        {R"({"c":[null,"x"]})", false},
    };
    for (const auto& one : cases) {
        mock().script("POST", "/collect", mock_reply::text(one.reply, 200, "application/json"));
        if (one.accepted) {
            EXPECT_NO_THROW(API::upload_activity_log(path, mock().host(), "account-key-1")) << one.reply;
        } else {
            EXPECT_EQ(get_string("status_error_invalid_response"),
                      failure_of([&] { API::upload_activity_log(path, mock().host(), "account-key-1"); }))
                << one.reply;
        }
    }
}

}  // namespace
}  // namespace tests
}  // namespace wl
