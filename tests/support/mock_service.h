#pragma once
// The local stand-in for the web service (tests/fixtures/mock_service/):
// a real HTTPS server on loopback whose certificate comes from a CA made at
// start-up, with a scripted reply per endpoint and a record of every request.
//
// One instance per test program, started on first use of instance() and
// stopped when the program ends. Tests reset it before they script it (or
// derive their fixture from mock_service_test, which does).
//
// Without a script every endpoint of the service gives its minimal valid
// reply; paths the service does not have give 404 {"error":"not found"}:
//   POST /activate, /wlx/activation   {"account_key":"mock-account-key","data_key":"mock-data-key"}
//   POST /config                      {"config":{}}
//   POST /messages                    {"messages":[],"global_state":[]}
//   POST /api/alerts                  {"alerts":[]}
//   POST /client_version/wlx          {"current_client_version":{"major":3,"minor":4,"revision":4,"build":1}}
//   GET  /api/client_browser_support  a one-browser table (chrome, websocket)
//   GET  /api/resource/user_global_states, /api/resource/web_notifications   []
//   POST /api/block_list              blocking off, empty lists
//   POST /api/resource/users/settings, /collect, /debug_log   {}
//   POST /api/resource/user_client_events                    201 {}
//   GET  /installers/WendlowInstaller_X.exe, /installers/WendlowInstallerBeta.exe   a few bytes, "MZ" first
//   GET  /qk_client                   a small HTML page
//   GET and HEAD /                    a small HTML page
//
// Windows builds run under wine: the mock is the Linux python3, started
// through wine's CreateProcess. Windows tests use host() ("localhost:PORT"),
// never loopback_host(): Schannel under wine refuses the certificate for the
// address form. When WENDLOW_MOCK_PORT_FILE names the port file of a mock
// started outside the program, that one is used instead (and left running).

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

namespace wl {
namespace tests {

using header_list = std::vector<std::pair<std::string, std::string>>;

// One scripted reply, for the endpoint (method and path without query) it is
// scripted for.
struct mock_reply {
    int status = 200;
    std::string body;
    std::string content_type = "application/json";
    header_list headers;            // extra headers, in order; duplicates allowed
    std::vector<std::string> raw_header_lines;  // hostile: lines as given, after the others ("Location:x")
    bool gzip = false;              // body sent with Content-Encoding: gzip
    double delay_seconds = 0;       // wait before answering, at most 60 s
    bool hold = false;              // wait before answering until release() (at most 60 s)
    bool drop_connection = false;   // close the connection without answering
    int times = 0;                  // 0: until reset or replaced; N: the next N requests
    // A body that stops: the headers and the first stall_after_bytes bytes,
    // then a pause of stall_seconds (at most 60 s), then the rest.
    int stall_after_bytes = 0;
    double stall_seconds = 0;
    // Hostile replies.
    std::uint64_t inflate_to = 0;   // > 0: body padded with zeros to this size, sent gzip-encoded
    bool echo_request = false;      // the request's header lines and body follow the body
    bool echo_json = false;         // the same as JSON texts: \u-escaped non-ASCII, then plain UTF-8

    // A redirect (no body) to `location`.
    static mock_reply redirect(int status, const std::string& location);

    static mock_reply json(const nlohmann::json& body, int status = 200);
    static mock_reply text(const std::string& body, int status = 200,
                           const std::string& content_type = "text/plain; charset=utf-8");
};

struct mock_part {
    std::string name;
    bool has_file_name = false;
    std::string file_name;
    std::string content_type;       // empty when the part gave none
    std::string data;               // the part's bytes
};

struct mock_request {
    std::string scheme;             // "https" or "http" (the plain port)
    int connection = 0;             // connection number, counted from 1 since start
    std::string alpn;               // protocol chosen by ALPN, empty when the client offered none
    std::string http_version;       // "HTTP/1.1"
    std::string method;
    std::string target;             // path with query, as sent
    std::string path;               // without query
    std::string query;              // after "?", empty when none
    header_list headers;            // as received, in order
    std::string body;               // raw bytes
    bool multipart = false;
    std::vector<mock_part> parts;   // in order
    std::string multipart_error;    // set when a multipart body did not parse

    // First value of a header, names compared without case; empty when absent.
    std::string header(const std::string& name) const;
    bool has_header(const std::string& name) const;
    std::vector<std::string> header_names() const;
    std::vector<std::string> part_names() const;
    // The first part of that name, or null.
    const mock_part* part(const std::string& name) const;
    // The text of the first part of that name; throws when there is none.
    std::string field(const std::string& name) const;
    nlohmann::json json_body() const;
};

class mock_service {
public:
    // Starts the mock on first use (waits at most 20 s for it); throws
    // std::runtime_error, now and on every later call, when it cannot start.
    static mock_service& instance();

    // Host settings for the client: "localhost:PORT" and "127.0.0.1:PORT".
    std::string host() const;
    std::string loopback_host() const;
    // The same endpoints over plain HTTP: "localhost:PORT".
    std::string plain_host() const;
    int https_port() const { return https_port_; }
    int http_port() const { return http_port_; }
    // The CA certificate (PEM) that signed the server's certificate, as a
    // path of this program's platform.
    std::string ca_file() const { return ca_file_; }
    // Another CA, which signed nothing the mock serves: trusting only it
    // must fail the handshake. (wine's Schannel accepts any certificate when
    // the client names no CA file, so this is how Windows tests see a refusal.)
    std::string untrusted_ca_file() const { return untrusted_ca_file_; }

    // Forgets scripted replies, recorded requests and TLS failures.
    void reset();
    void script(const std::string& method, const std::string& path, const mock_reply& reply);
    // Lets every request held by a `hold` reply go on (reset and the end of
    // the mock do too); later ones are held again.
    void release();

    // Recorded requests in arrival order, all or those of one endpoint.
    std::vector<mock_request> requests() const;
    std::vector<mock_request> requests(const std::string& method, const std::string& path) const;
    // TLS handshakes that failed since the last reset, as texts.
    std::vector<std::string> tls_failures() const;
    // TLS handshakes that succeeded since the last reset: one per new
    // connection to the https listener.
    int tls_handshakes() const;

    // Lets the plain listener act as a proxy that tunnels a CONNECT with
    // credentials to the https listener (until the next reset). Without it
    // the proxy asks for credentials and then refuses the tunnel.
    void allow_tunnel();

    mock_service(const mock_service&) = delete;
    mock_service& operator=(const mock_service&) = delete;
    ~mock_service();

    class process;   // the platform's way of starting and stopping it

private:
    mock_service();
    nlohmann::json control(const std::string& method, const std::string& path,
                           const std::string& body = std::string()) const;
    nlohmann::json fetch_records() const;

    std::unique_ptr<process> process_;
    int https_port_ = 0;
    int http_port_ = 0;
    int control_port_ = 0;
    std::string ca_file_;
    std::string untrusted_ca_file_;
};

// Base of test fixtures that use the mock: a clean mock for every test.
class mock_service_test : public ::testing::Test {
protected:
    void SetUp() override { mock().reset(); }
    static mock_service& mock() { return mock_service::instance(); }
};

}  // namespace tests
}  // namespace wl
