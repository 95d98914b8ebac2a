#pragma once
// One HTTPS exchange with the web service: one request object, one libcurl
// easy handle, one transfer. No retry happens here; the caller decides.

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace wl {
namespace network {

// What a web call sees of a finished transfer.
struct response {
    std::string body;                              // after content decoding; empty for a download
    std::int32_t status = 0;                       // HTTP status, 0 when no reply arrived
    std::map<std::string, std::string> headers;    // first value seen for each name
};

// Methods of request::perform.
enum request_method : int { method_get = 0, method_post = 1 };

class request {
public:
    // `path` begins with "/" (a query may follow); `host` has no scheme.
    // Throws WLCore::Network::Exception, before any handle exists, for a
    // path that could leave the host (see is_safe_request_path).
    request(const std::string& path, const std::string& host, const std::string& account_key);
    ~request();

    request(const request&) = delete;
    request& operator=(const request&) = delete;

    void add_param(const std::string& name, const std::string& value);
    void add_header(const std::string& name, const std::string& value);
    // The field "gz" ("1" or "0"), then a part "file" holding `contents`.
    void add_file(const std::string& file_name, const std::string& contents, bool gzipped);

    // Throws WLCore::Network::CurlError when libcurl reports a failure. An
    // HTTP error status is no failure here.
    response perform(int method);
    // A GET whose reply body goes into the file at `target_path` (created or
    // truncated); the response's body stays empty.
    response perform_download_request(const std::string& target_path);

    // Request body; when set, a POST sends it in place of the form.
    std::string _body;
    // Set by the sign-in calls: their bodies never reach the log.
    bool credentials = false;

private:
    struct transfer_result {
        int code = 0;
        std::string body;
        std::map<std::string, std::string> headers;
        std::int32_t status = 0;
    };
    struct state;

    transfer_result get_response(int method, const std::string& download_target);
    std::string fields_text() const;
    std::string shown(const std::string& text) const;

    std::unique_ptr<state> state_;
};

// The status-line text for a libcurl result code. Codes 6, 55 and 56 cost
// one more transfer (the connectivity probe).
std::string curl_status_text(int code);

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
