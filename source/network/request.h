#pragma once
// One HTTPS exchange with the web service: one request object, one
// transfer, on a libcurl easy handle kept between transfers (the calling
// thread's last one when it is free) so that its connection is reused;
// every option is set again per request. No retry happens here; the caller decides.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace wl {
namespace network {

// What a web call sees of a finished transfer.
struct response {
    std::string body;                              // after content decoding; empty for a download
    std::int32_t status = 0;                       // HTTP status, 0 when no reply arrived
    std::map<std::string, std::string> headers;    // first value seen for each name, final reply only
    // The values the request kept out of its log lines (keys it held or
    // sent): a reply check that logs the body hides them too.
    std::vector<std::string> secrets;
};

// The bounds of every transfer. A transfer that passes a time limit fails
// with libcurl's time-out; one whose reply passes a size limit is stopped
// there and fails as a failure inside this layer.
struct request_limits {
    std::chrono::milliseconds connect_time{3000};
    std::chrono::milliseconds total_time{10000};   // ordinary calls; downloads: download_options
    // Decoded reply body kept in memory by an ordinary call (the largest
    // real replies, the browser-support table and the messages, are far
    // smaller).
    std::size_t reply_body_bytes = 8u * 1024 * 1024;
    // Bytes written to the file of a download (installers, the Assistant page).
    std::size_t download_bytes = 256u * 1024 * 1024;
    // Redirects followed in one call, each on the scheme, host and port
    // asked only.
    long redirects = 5;
};

// The limits that transfers starting from now apply; set at run time (tests
// shorten them).
request_limits current_request_limits();
void set_request_limits(const request_limits& limits);

// At most this many bytes of a request or reply body reach one log line.
constexpr std::size_t logged_body_bytes = 4096;

// The text as a log line may show it: every secret replaced by the marker,
// then cut after logged_body_bytes, with the whole size in bytes after a
// cut one.
std::string logged_excerpt(const std::string& text, const std::vector<std::string>& secrets);

// Every credential the settings object holds (account, data and team key,
// mirrored accounts' keys, proxy user name and password), as the log hides
// them.
std::vector<std::string> held_secrets();
// Adds `value` to `secrets`, with its JSON-escaped forms (a reply may quote
// it inside a JSON text), unless it is too short to be a real key or is
// there already.
void add_secret(std::vector<std::string>& secrets, const std::string& value);

// True for a value that may go into a header line or stand for a key or
// token: no control character (CR and LF included) and at most
// longest_credential bytes.
constexpr std::size_t longest_credential = 4096;
bool is_plain_credential(const std::string& value);

// What bounds a download in place of an ordinary call's total time limit:
// a transfer slower than `low_speed_bytes_per_second` for
// `low_speed_seconds` in a row ends, and so does one that lasts longer than
// `max_seconds`. The connect limit stays that of every call.
struct download_options {
    long low_speed_bytes_per_second = 1024;
    long low_speed_seconds = 30;
    long max_seconds = 2 * 60 * 60;
};

// Methods of request::perform.
enum request_method : int { method_get = 0, method_post = 1 };

class request {
public:
    // `path` begins with "/" (a query may follow); `host` has no scheme.
    // Throws WLCore::Network::Exception, before any handle exists, for a
    // path that could leave the host (see is_safe_request_path) or a host
    // that is more than a host (see is_service_host).
    request(const std::string& path, const std::string& host, const std::string& account_key);
    ~request();

    request(const request&) = delete;
    request& operator=(const request&) = delete;

    void add_param(const std::string& name, const std::string& value);
    // Throws WLCore::Network::Exception, and sends nothing, for a name or
    // value holding a control character (a CR LF would start a header of
    // its own).
    void add_header(const std::string& name, const std::string& value);
    // The field "gz" ("1" or "0"), then a part "file" holding `contents`.
    void add_file(const std::string& file_name, const std::string& contents, bool gzipped);

    // Throws WLCore::Network::CurlError when libcurl reports a failure (too
    // many redirects included), and WLCore::Network::Exception when the
    // reply passes a size limit or redirects to another scheme, host or port
    // (nothing is sent there). An HTTP error status is no failure here.
    response perform(int method);
    // A GET whose reply body goes into the file at `target_path` (created or
    // truncated); the response's body stays empty.
    response perform_download_request(const std::string& target_path,
                                      const download_options& limits = download_options());

    // Request body; when set, a POST sends it in place of the form.
    std::string _body;
    // Set by the sign-in calls: their bodies never reach the log.
    bool credentials = false;

    struct state;   // the handle, form and what the transfer collects

private:
    struct transfer_result {
        int code = 0;
        std::string body;
        std::map<std::string, std::string> headers;
        std::int32_t status = 0;
    };

    transfer_result get_response(int method, const std::string& download_target);
    std::string fields_text() const;
    std::string shown(const std::string& text) const;

    std::unique_ptr<state> state_;
    download_options download_limits_;
};

// The status-line text for a libcurl result code. Codes 6, 55 and 56 cost
// one more transfer (the connectivity probe).
std::string curl_status_text(int code);

// True for a host that is only a host name or address with an optional
// port ("app.example", "app.example:8443", "127.0.0.1", "[::1]:443"):
// nothing that libcurl would read as a user name, password, path, query or
// fragment.
bool is_service_host(const std::string& host);

// libcurl handles are kept between transfers, with the connections they
// opened (a thread gets back the one it used last). Closes every kept one
// that no transfer uses now; the process-wide clean-up of libcurl calls it
// first.
void close_kept_connections();

// True for a path that stays on the host it is appended to: one leading
// "/", and no "@", "\\", white space or control character.
bool is_safe_request_path(const std::string& path);

// The number made of the leading decimal digits of a proxy-port setting,
// 0 when it has none.
long proxy_port_number(const std::string& text);

// libcurl's TLS options for a request. Ordinary requests check revocation
// on a best-effort basis: a certificate known to be revoked is refused, a
// revocation server that cannot be reached is no failure (networks that
// block those servers can still send). The corporate workaround trusts the
// system's own store and skips revocation checks. The peer is always verified.
long tls_options(bool corporate_network_workaround);

// The proxy authentication methods offered: whatever the proxy asks for
// (NTLM, Negotiate, Digest or Basic), libcurl picking the safest.
unsigned long proxy_authentication_methods();

#if defined(WENDLOW_TEST_SEAMS)
namespace tests {
// The only certificate authority that transfers trust (empty: the
// platform's usual store). Peer and host verification stay on.
void set_certificate_authority_file(const std::string& path);
// Address of the connectivity probe (empty: the build setting).
void set_connectivity_probe_address(const std::string& address);
}  // namespace tests
#endif

}  // namespace network
}  // namespace wl
