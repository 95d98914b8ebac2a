// Smoke tests of the mock web service itself, driven with libcurl directly.

#include "support/mock_service.h"
#include "platform/version.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace wl {
namespace tests {
namespace {

struct form_field {
    std::string name;
    std::string value;
    std::string file_name;  // non-empty: a file part
};

struct transfer {
    std::string method = "GET";
    std::string host;                    // empty: the mock's host()
    std::string scheme = "https";
    std::string path = "/";
    std::vector<std::string> headers;
    std::string body;                    // sent as is when not empty
    std::vector<form_field> form;        // multipart body when not empty
    std::string ca_file;                 // empty: the mock's CA
    bool decode = false;                 // offer and decode content encodings
    long timeout_ms = 10000;
};

struct outcome {
    CURLcode code = CURLE_OK;
    long status = 0;
    std::string body;
    std::vector<std::string> header_lines;
};

size_t collect_body(char* data, size_t size, size_t count, void* target) {
    static_cast<outcome*>(target)->body.append(data, size * count);
    return size * count;
}

size_t collect_header(char* data, size_t size, size_t count, void* target) {
    std::string line(data, size * count);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    if (!line.empty()) static_cast<outcome*>(target)->header_lines.push_back(line);
    return size * count;
}

outcome run(const transfer& t) {
    mock_service& mock = mock_service::instance();
    outcome result;
    CURL* handle = curl_easy_init();
    if (!handle) {
        result.code = CURLE_FAILED_INIT;
        return result;
    }
    const std::string url = t.scheme + "://" + (t.host.empty() ? (t.scheme == "https" ? mock.host() : mock.plain_host())
                                                               : t.host) +
                            t.path;
    const std::string ca = t.ca_file.empty() ? mock.ca_file() : t.ca_file;
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle, CURLOPT_PROXY, "");
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(handle, CURLOPT_SSL_ENABLE_ALPN, 0L);
    curl_easy_setopt(handle, CURLOPT_CAINFO, ca.c_str());
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, 3L);
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, t.timeout_ms);
    if (t.decode) curl_easy_setopt(handle, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, collect_body);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &result);
    curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, collect_header);
    curl_easy_setopt(handle, CURLOPT_HEADERDATA, &result);
    curl_slist* headers = nullptr;
    for (const auto& h : t.headers) headers = curl_slist_append(headers, h.c_str());
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers);
    curl_mime* mime = nullptr;
    if (t.method == "HEAD") {
        curl_easy_setopt(handle, CURLOPT_NOBODY, 1L);
    } else {
        curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, t.method.c_str());
    }
    if (!t.form.empty()) {
        mime = curl_mime_init(handle);
        for (const auto& field : t.form) {
            curl_mimepart* part = curl_mime_addpart(mime);
            curl_mime_name(part, field.name.c_str());
            curl_mime_data(part, field.value.data(), field.value.size());
            if (!field.file_name.empty()) curl_mime_filename(part, field.file_name.c_str());
        }
        curl_easy_setopt(handle, CURLOPT_MIMEPOST, mime);
    } else if (!t.body.empty()) {
        curl_easy_setopt(handle, CURLOPT_POSTFIELDS, t.body.data());
        curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t.body.size()));
    }
    result.code = curl_easy_perform(handle);
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &result.status);
    curl_easy_cleanup(handle);
    curl_mime_free(mime);
    curl_slist_free_all(headers);
    return result;
}

// Bytes that trip naive multipart parsers: line ends of every kind, NULs, a
// fake boundary and every byte value.
std::string awkward_bytes(size_t size) {
    static const char start[] = "\r\n--\r\n\n\r\0\xff--boundary\r\n";
    std::string data(start, sizeof start - 1);
    for (size_t i = 0; data.size() < size; ++i) data.push_back(static_cast<char>((i * 131 + i / 7) & 0xff));
    return data;
}

using MockServiceTest = mock_service_test;

TEST_F(MockServiceTest, FormPostOverVerifiedTlsIsRecordedPartByPart) {
    // Over 1 MB, so libcurl asks for "100 Continue" first.
    const std::string file = awkward_bytes(1536 * 1024);
    transfer t;
    t.method = "POST";
    t.path = "/collect";
    t.headers = {std::string("User-Agent: Wendlow Client v") + wl::client_version, "Accept: application/json"};
    t.form = {{"account_key", "key-1", ""}, {"computer_name", "PC \xc3\xa9", ""}, {"gz", "1", ""},
              {"file", file, "0f3c.wlg"}, {"file_uuid", "0f3c", ""}};
    const outcome result = run(t);
    ASSERT_EQ(CURLE_OK, result.code);
    EXPECT_EQ(200, result.status);
    EXPECT_EQ("{}", result.body);

    const auto records = mock().requests("POST", "/collect");
    ASSERT_EQ(1u, records.size());
    const mock_request& r = records[0];
    EXPECT_EQ("https", r.scheme);
    EXPECT_EQ("HTTP/1.1", r.http_version);
    EXPECT_EQ("", r.alpn);
    EXPECT_EQ("/collect", r.target);
    EXPECT_EQ("", r.query);
    EXPECT_EQ(std::string("Wendlow Client v") + wl::client_version, r.header("user-agent"));
    EXPECT_EQ("application/json", r.header("Accept"));
    EXPECT_EQ("100-continue", r.header("Expect"));
    const auto names = r.header_names();
    ASSERT_GE(names.size(), 3u);
    EXPECT_EQ("Host", names[0]);
    EXPECT_EQ("User-Agent", names[1]);
    EXPECT_EQ("Accept", names[2]);
    ASSERT_TRUE(r.multipart);
    EXPECT_EQ("", r.multipart_error);
    EXPECT_EQ((std::vector<std::string>{"account_key", "computer_name", "gz", "file", "file_uuid"}), r.part_names());
    EXPECT_EQ("key-1", r.field("account_key"));
    EXPECT_EQ("PC \xc3\xa9", r.field("computer_name"));
    const mock_part* part = r.part("file");
    ASSERT_NE(nullptr, part);
    EXPECT_TRUE(part->has_file_name);
    EXPECT_EQ("0f3c.wlg", part->file_name);
    EXPECT_TRUE(part->data == file) << "file part differs, " << part->data.size() << " bytes received";
    EXPECT_FALSE(r.part("gz")->has_file_name);
    EXPECT_EQ(nullptr, r.part("debug_log"));
}

TEST_F(MockServiceTest, JsonBodyAndQueryAreRecordedApart) {
    transfer post;
    post.method = "POST";
    post.path = "/api/resource/user_client_events";
    post.headers = {"Authorization: Bearer: data-1", "Accept: application/json",
                    "Content-Type: application/json; charset=utf-8"};
    post.body = R"({"user_client_event":{"details":null,"event_description":"x","start_time":1.5}})";
    EXPECT_EQ(201, run(post).status);

    transfer get;
    get.path = "/api/resource/web_notifications?filter=unread";
    EXPECT_EQ("[]", run(get).body);

    const auto records = mock().requests();
    ASSERT_EQ(2u, records.size());
    EXPECT_EQ(post.body, records[0].body);
    EXPECT_FALSE(records[0].multipart);
    EXPECT_EQ("Bearer: data-1", records[0].header("Authorization"));
    EXPECT_EQ(1.5, records[0].json_body()["user_client_event"]["start_time"].get<double>());
    EXPECT_EQ("GET", records[1].method);
    EXPECT_EQ("/api/resource/web_notifications", records[1].path);
    EXPECT_EQ("filter=unread", records[1].query);
    EXPECT_EQ("", records[1].body);
    EXPECT_NE(records[0].connection, records[1].connection);
}

struct default_case {
    const char* method;
    const char* path;
    long status;
    const char* starts_with;
};

TEST_F(MockServiceTest, EveryEndpointHasAMinimalValidDefault) {
    const default_case cases[] = {
        {"POST", "/activate", 200, "{\"account_key\":"},
        {"POST", "/wlx/activation", 200, "{\"account_key\":"},
        {"POST", "/config", 200, "{\"config\":{}"},
        {"POST", "/messages", 200, "{\"messages\":[]"},
        {"POST", "/api/alerts", 200, "{\"alerts\":[]}"},
        {"POST", "/client_version/wlx", 200, "{\"current_client_version\":{\"major\":3"},
        {"GET", "/api/client_browser_support?os_id=1&browser_support_version=1", 200, "{\"chrome\":"},
        {"GET", "/api/resource/user_global_states", 200, "[]"},
        {"POST", "/api/block_list", 200, "{\"blocking_enabled\":false"},
        {"POST", "/api/resource/users/settings", 200, "{}"},
        {"POST", "/collect", 200, "{}"},
        {"POST", "/debug_log", 200, "{}"},
        {"POST", "/api/resource/user_client_events", 201, "{}"},
        {"GET", "/api/resource/web_notifications?filter=unread", 200, "[]"},
        {"GET", "/installers/WendlowInstaller_X.exe", 200, "MZ"},
        {"GET", "/installers/WendlowInstallerBeta.exe", 200, "MZ"},
        {"GET", "/qk_client", 200, "<!DOCTYPE html>"},
        {"POST", "/no/such/endpoint", 404, "{\"error\":"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + c.path);
        transfer t;
        t.method = c.method;
        t.path = c.path;
        if (t.method == "POST") t.form = {{"account_key", "k", ""}};
        const outcome result = run(t);
        ASSERT_EQ(CURLE_OK, result.code);
        EXPECT_EQ(c.status, result.status);
        EXPECT_EQ(0u, result.body.rfind(c.starts_with, 0)) << result.body;
    }
}

TEST_F(MockServiceTest, CountedRepliesComeFirstThenTheStandingOneUntilReset) {
    mock_reply busy = mock_reply::text("busy", 503);
    busy.times = 2;
    mock().script("POST", "/config", busy);
    mock_reply good = mock_reply::json({{"config", {{"url", "x"}}}});
    good.headers = {{"Set-Cookie", "a=1"}, {"Set-Cookie", "b=2"}, {"X-Mock", "yes"}};
    good.gzip = true;
    mock().script("POST", "/config", good);

    transfer t;
    t.method = "POST";
    t.path = "/config";
    t.decode = true;
    t.form = {{"account_key", "k", ""}};
    EXPECT_EQ(503, run(t).status);
    EXPECT_EQ("busy", run(t).body);
    for (int i = 0; i < 2; ++i) {
        const outcome result = run(t);
        EXPECT_EQ(200, result.status);
        EXPECT_EQ(R"({"config":{"url":"x"}})", result.body);
        std::vector<std::string> cookies;
        bool encoded = false;
        for (const auto& line : result.header_lines) {
            if (line.rfind("Set-Cookie: ", 0) == 0) cookies.push_back(line.substr(12));
            if (line == "Content-Encoding: gzip") encoded = true;
        }
        EXPECT_EQ((std::vector<std::string>{"a=1", "b=2"}), cookies);
        EXPECT_TRUE(encoded);
    }
    EXPECT_EQ(4u, mock().requests("POST", "/config").size());

    mock().reset();
    EXPECT_TRUE(mock().requests().empty());
    EXPECT_EQ(R"({"config":{}})", run(t).body);
}

TEST_F(MockServiceTest, DelayedAndDroppedRepliesFailTheTransfer) {
    mock_reply slow = mock_reply::json(nlohmann::json::object());
    slow.delay_seconds = 3;
    mock().script("POST", "/messages", slow);
    mock_reply dropped;
    dropped.drop_connection = true;
    mock().script("POST", "/api/alerts", dropped);

    transfer t;
    t.method = "POST";
    t.form = {{"account_key", "k", ""}};
    t.path = "/messages";
    t.timeout_ms = 500;
    EXPECT_EQ(CURLE_OPERATION_TIMEDOUT, run(t).code);
    t.path = "/api/alerts";
    t.timeout_ms = 10000;
    const CURLcode code = run(t).code;
#ifdef _WIN32
    // wine's Schannel does not pass the server's close_notify on to libcurl,
    // which then reports a receive error.
    EXPECT_TRUE(code == CURLE_GOT_NOTHING || code == CURLE_RECV_ERROR) << code;
#else
    EXPECT_EQ(CURLE_GOT_NOTHING, code);
#endif
    EXPECT_EQ(1u, mock().requests("POST", "/api/alerts").size());
}

TEST_F(MockServiceTest, HostileRepliesInflateFromASmallBodyAndEchoTheRequest) {
    mock_reply bomb = mock_reply::text("start:");
    bomb.inflate_to = 3u * 1024 * 1024;
    mock().script("GET", "/qk_client", bomb);
    transfer t;
    t.path = "/qk_client";
    outcome raw = run(t);
    ASSERT_EQ(CURLE_OK, raw.code);
    EXPECT_LT(raw.body.size(), 64u * 1024) << "sent compressed";
    t.decode = true;
    const outcome decoded = run(t);
    ASSERT_EQ(CURLE_OK, decoded.code);
    EXPECT_EQ(bomb.inflate_to, decoded.body.size());
    EXPECT_EQ(0u, decoded.body.find("start:"));

    mock_reply echo = mock_reply::text("seen: ", 400);
    echo.echo_request = true;
    mock().script("POST", "/collect", echo);
    transfer post;
    post.method = "POST";
    post.path = "/collect";
    post.headers = {"Authorization: Bearer: key-in-header"};
    post.body = "account_key=key-in-body";
    const outcome echoed = run(post);
    EXPECT_EQ(400, echoed.status);
    EXPECT_EQ(0u, echoed.body.find("seen: "));
    EXPECT_NE(std::string::npos, echoed.body.find("key-in-header"));
    EXPECT_NE(std::string::npos, echoed.body.find("account_key=key-in-body"));
}

TEST_F(MockServiceTest, CertificateIsTrustedOnlyThroughTheTestCa) {
    transfer t;
    t.path = "/qk_client";
    t.ca_file = mock().untrusted_ca_file();
    EXPECT_NE(CURLE_OK, run(t).code);
    EXPECT_TRUE(mock().requests().empty());
}

TEST_F(MockServiceTest, AddressFormOfTheHostIsCoveredByTheCertificate) {
#ifdef _WIN32
    GTEST_SKIP() << "Schannel under wine refuses the certificate for 127.0.0.1";
#else
    transfer t;
    t.path = "/qk_client";
    t.host = mock().loopback_host();
    const outcome result = run(t);
    ASSERT_EQ(CURLE_OK, result.code);
    EXPECT_EQ(200, result.status);
    EXPECT_EQ("127.0.0.1:" + std::to_string(mock().https_port()), mock().requests().at(0).header("Host"));
#endif
}

TEST_F(MockServiceTest, PlainPortServesTheSameEndpoints) {
    transfer t;
    t.scheme = "http";
    t.method = "HEAD";
    t.path = "/";
    EXPECT_EQ(200, run(t).status);
    const auto records = mock().requests();
    ASSERT_EQ(1u, records.size());
    EXPECT_EQ("http", records[0].scheme);
    EXPECT_EQ("HEAD", records[0].method);
}

}  // namespace
}  // namespace tests
}  // namespace wl

#if !defined(_WIN32)
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace {

bool accepts_connections(int port) {
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<unsigned short>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool connected = ::connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(s);
    return connected;
}

// The part of a test program killed under memory pressure: it starts the
// mock, forks a child that outlives it, reports the mock's port and the
// child on the descriptor named by WENDLOW_WATCH_REPORT_FD, and is killed.
// Runs only in the program the test below starts.
TEST(MockServiceWatchHelper, StartsTheMockForksAndIsKilled) {
    const char* report_fd = std::getenv("WENDLOW_WATCH_REPORT_FD");
    if (!report_fd) GTEST_SKIP() << "only in the program of AKilledProgramsMockStopsThoughAForkedChildOutlivesIt";
    const int port = wl::tests::mock_service::instance().https_port();
    const pid_t child = ::fork();
    if (child == 0) {
        ::sleep(60);
        ::_exit(0);
    }
    const int report[2] = {port, static_cast<int>(child)};
    if (::write(std::atoi(report_fd), report, sizeof report) != static_cast<ssize_t>(sizeof report)) ::_exit(1);
    ::kill(::getpid(), SIGKILL);
}

// ... and nobody has reaped it yet: the mock must still stop.
TEST(MockServiceWatchTest, AKilledProgramsMockStopsThoughAForkedChildOutlivesIt) {
    int link[2];
    ASSERT_EQ(::pipe(link), 0);
    const pid_t program = ::fork();
    ASSERT_GE(program, 0);
    if (program == 0) {
        ::close(link[0]);
        const std::string fd = std::to_string(link[1]);
        ::setenv("WENDLOW_WATCH_REPORT_FD", fd.c_str(), 1);
        ::execl("/proc/self/exe", "platform_tests", "--gtest_filter=MockServiceWatchHelper.*", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(link[1]);
    int report[2] = {0, 0};
    const bool reported = ::read(link[0], report, sizeof report) == static_cast<ssize_t>(sizeof report);
    ::close(link[0]);
    bool stopped = false;
    if (reported) {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!stopped && std::chrono::steady_clock::now() < limit) {
            stopped = !accepts_connections(report[0]);
            if (!stopped) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        ::kill(report[1], SIGKILL);
    }
    ::waitpid(program, nullptr, 0);
    ASSERT_TRUE(reported);
    EXPECT_TRUE(stopped) << "the mock still listens on " << report[0];
}

}  // namespace
#endif
