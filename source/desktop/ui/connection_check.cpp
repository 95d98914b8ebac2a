// The troubleshooting window's connection test: one HEAD request to the
// product's public site through the same proxy and with the same checks of
// the peer as every web call (the peer is always verified; the corporate
// network workaround changes only how revocation is checked).

#include <chrono>
#include <memory>
#include <string>

#include <curl/curl.h>

#include "WLCore/config.h"
#include "desktop/ui/desktop_ui.h"
#include "network/request.h"
#include "platform/clock.h"

#ifndef WENDLOW_CONNECTION_TEST_URL
#define WENDLOW_CONNECTION_TEST_URL "https://www.wendlow.com/"
#endif

namespace wl {

namespace {

constexpr long total_limit_seconds = 5;
constexpr long connect_limit_seconds = 3;

struct easy_handle_deleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};

// libcurl takes proxy credentials URL-encoded: escaped, they reach the
// proxy byte for byte.
std::string escaped(CURL* handle, const std::string& text) {
    char* escaped_text = curl_easy_escape(handle, text.data(), static_cast<int>(text.size()));
    if (!escaped_text) return std::string();
    std::string result(escaped_text);
    curl_free(escaped_text);
    return result;
}

std::string& test_address() {
    static std::string address = WENDLOW_CONNECTION_TEST_URL;
    return address;
}

}  // namespace

#if defined(WENDLOW_TEST_SEAMS)
namespace tests {
void set_connection_test_address(const std::string& address) {
    test_address() = address.empty() ? std::string(WENDLOW_CONNECTION_TEST_URL) : address;
}
}  // namespace tests
#endif

std::string desktop_ui::check_connection_status() {
    std::unique_ptr<CURL, easy_handle_deleter> owned(curl_easy_init());
    if (!owned) return "Error: Could not initialize curl";
    CURL* handle = owned.get();
    const std::string address = test_address();
    curl_easy_setopt(handle, CURLOPT_URL, address.c_str());
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(handle, CURLOPT_SSL_OPTIONS, network::tls_options(_config.get_corporate_network_workaround()));
    curl_easy_setopt(handle, CURLOPT_SSL_ENABLE_ALPN, 0L);

    const std::string proxy_server = _config.get_proxy_server();
    const std::string proxy_port = _config.get_proxy_port();
    std::string proxy_username;
    std::string proxy_password;
    if (!proxy_server.empty() && !proxy_port.empty()) {
        curl_easy_setopt(handle, CURLOPT_PROXY, proxy_server.c_str());
        curl_easy_setopt(handle, CURLOPT_PROXYPORT, network::proxy_port_number(proxy_port));
        curl_easy_setopt(handle, CURLOPT_PROXYTYPE, static_cast<long>(CURLPROXY_HTTP));
        const std::string username = _config.get_proxy_username();
        const std::string password = _config.get_proxy_password_hash();
        if (!username.empty() && !password.empty()) {
            // Separate options: a colon in the user name cannot move part
            // of it into the password.
            proxy_username = escaped(handle, username);
            proxy_password = escaped(handle, password);
            curl_easy_setopt(handle, CURLOPT_PROXYUSERNAME, proxy_username.c_str());
            curl_easy_setopt(handle, CURLOPT_PROXYPASSWORD, proxy_password.c_str());
            curl_easy_setopt(handle, CURLOPT_PROXYAUTH, network::proxy_authentication_methods());
        }
    }
    curl_easy_setopt(handle, CURLOPT_NOBODY, 1L);
    curl_easy_setopt(handle, CURLOPT_TIMEOUT, total_limit_seconds);
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, connect_limit_seconds);
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);

    platform::clock_service& clock = platform::current_clock();
    const auto started = clock.steady_now();
    const CURLcode code = curl_easy_perform(handle);
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(clock.steady_now() - started);
    if (code != CURLE_OK) {
        return "CURLE " + std::to_string(static_cast<int>(code)) + ": " + curl_easy_strerror(code);
    }
    long status = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    return "OK (" + std::to_string(status) + ") \xE2\x80\x94 " + std::to_string(elapsed.count()) + "ms";
}

}  // namespace wl
