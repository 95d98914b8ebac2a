#include "network/request.h"

#include "WLCore/config.h"
#include "WLCore/debug_log.h"
#include "WLCore/filesystem.h"
#include "WLCore/redaction.h"
#include "WLCore/strings.h"
#include "network/address_parser.h"
#include "network/network_exceptions.h"
#include "platform/version.h"

#include <curl/curl.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <list>
#include <mutex>
#include <stdexcept>
#include <utility>
#include <vector>

#ifndef WENDLOW_CONNECTIVITY_PROBE_URL
#error "WENDLOW_CONNECTIVITY_PROBE_URL must be set by the build"
#endif

// The legacy multipart form is what the service has always been sent;
// libcurl marks its builder deprecated.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace wl {
namespace network {

namespace {

std::mutex limits_lock;
request_limits limits_in_force;

#if defined(WENDLOW_TEST_SEAMS)
std::mutex seam_lock;
std::string seam_certificate_authority_file;
std::string seam_probe_address;
#endif

std::string certificate_authority_file() {
#if defined(WENDLOW_TEST_SEAMS)
    {
        std::lock_guard<std::mutex> lock(seam_lock);
        if (!seam_certificate_authority_file.empty()) return seam_certificate_authority_file;
    }
#endif
#if defined(WENDLOW_LOCAL_SERVICE_CA_FILE)
    // A build for the local stand-in of the service trusts its throw-away
    // authority, and only that one.
    return WENDLOW_LOCAL_SERVICE_CA_FILE;
#else
    return std::string();
#endif
}

std::string probe_address() {
#if defined(WENDLOW_TEST_SEAMS)
    std::lock_guard<std::mutex> lock(seam_lock);
    if (!seam_probe_address.empty()) return seam_probe_address;
#endif
    return WENDLOW_CONNECTIVITY_PROBE_URL;
}

bool is_secret_field(const std::string& name) { return name == "account_key" || name == "enterprise_team_key"; }

bool has_control_character(const std::string& text) {
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f) return true;
    }
    return false;
}

// Uploaded contents are not repeated into the log (an uploaded debug log
// would otherwise double the log on every upload).
bool is_uploaded_content_field(const std::string& name) { return name == "debug_log"; }

// Every occurrence of each secret in `text` becomes the marker.
std::string without_secrets(std::string text, const std::vector<std::string>& secrets) {
    for (const auto& secret : secrets) text = wl::redact_secret(text, secret);
    return text;
}

// Shorter values are no real keys; hiding every occurrence of them would
// only garble the log.
const size_t shortest_secret = 8;

size_t discard_body(char*, size_t size, size_t count, void*) { return size * count; }

// libcurl's informational texts; headers and data are not logged.
int verbose_text(CURL*, curl_infotype type, char* data, size_t size, void* user) {
    if (type != CURLINFO_TEXT || size == 0) return 0;
    const auto* secrets = static_cast<const std::vector<std::string>*>(user);
    std::string text(data, size - 1);
    // "... auth using Basic with user 'name'": a user name too short to be
    // among the secrets still never shows.
    const std::string user_marker = " with user '";
    const auto named = text.find(user_marker);
    if (named != std::string::npos) {
        const auto from = named + user_marker.size();
        const auto to = text.rfind('\'');
        text = text.substr(0, from) + wl::redacted() + (to != std::string::npos && to >= from ? text.substr(to) : "'");
    }
    wl::debug_log::write(without_secrets(text, *secrets), wl::log_mask::network);
    return 0;
}

// Easy handles kept between transfers, each with the connections it opened
// (and their TLS sessions), so that a pass of calls reuses its connection
// instead of paying a handshake for each. A thread takes back the handle it
// used last whenever that one is free, so each worker keeps its own; a
// handle is never used by two transfers at once. After every transfer the
// handle's options are reset (curl_easy_reset keeps only the connections,
// the TLS session cache and the DNS cache), so nothing one request set
// carries into the next: every limit, the redirect rule and the credentials
// are set again per request. (No thread-exit hook: thread-local destructors
// are not dependable on every toolchain the program is built with.)
constexpr std::size_t kept_handles = 4;

std::mutex kept_lock;
// Free handles, the one given back last at the end.
std::vector<CURL*>& free_handles() {
    static auto* handles = new std::vector<CURL*>();
    return *handles;
}
thread_local CURL* handle_used_last = nullptr;

CURL* take_handle() {
    {
        std::lock_guard<std::mutex> lock(kept_lock);
        auto& handles = free_handles();
        if (!handles.empty()) {
            auto chosen = std::find(handles.begin(), handles.end(), handle_used_last);
            if (chosen == handles.end()) chosen = handles.end() - 1;
            CURL* handle = *chosen;
            handles.erase(chosen);
            return handle;
        }
    }
    return curl_easy_init();
}

void give_back_handle(CURL* handle) {
    curl_easy_reset(handle);
    handle_used_last = handle;
    CURL* surplus = nullptr;
    {
        std::lock_guard<std::mutex> lock(kept_lock);
        auto& handles = free_handles();
        handles.push_back(handle);
        if (handles.size() > kept_handles) {
            surplus = handles.front();
            handles.erase(handles.begin());
        }
    }
    if (surplus) curl_easy_cleanup(surplus);
}

}  // namespace

void close_kept_connections() {
    std::vector<CURL*> closing;
    {
        std::lock_guard<std::mutex> lock(kept_lock);
        closing.swap(free_handles());
    }
    for (CURL* handle : closing) curl_easy_cleanup(handle);
}

struct request::state {
    CURL* handle = nullptr;
    curl_httppost* form_first = nullptr;
    curl_httppost* form_last = nullptr;
    curl_slist* header_list = nullptr;
    std::string path;
    std::string url;
    std::string user_agent;
    // The proxy credentials as libcurl takes them (URL-encoded).
    std::string proxy_username;
    std::string proxy_password;
    // Fields as the log shows them, in form order.
    std::vector<std::pair<std::string, std::string>> fields;
    // Buffers the form points at until the transfer has ended.
    std::list<std::string> file_buffers;
    // Values never written to the log in the clear.
    std::vector<std::string> secrets;
    // Collected by the transfer callbacks.
    std::string reply_body;
    std::map<std::string, std::string> reply_headers;
    char error_buffer[CURL_ERROR_SIZE] = {};
    // Bounds of this transfer, and what stopped it early.
    request_limits limits;
    bool body_limit_passed = false;
    wl::filesystem::ofstream* download = nullptr;
    std::size_t downloaded = 0;
    // The address of the current hop once a redirect was followed, and a
    // redirect refused.
    std::string hop_url;
    std::string refused_redirect;

    void release_transfer() {
        if (handle) give_back_handle(handle);
        handle = nullptr;
        if (form_first) curl_formfree(form_first);
        form_first = form_last = nullptr;
    }
    ~state() {
        release_transfer();
        if (header_list) curl_slist_free_all(header_list);
    }
};

namespace {

std::string url_escaped(CURL* handle, const std::string& text) {
    char* escaped = curl_easy_escape(handle, text.c_str(), static_cast<int>(text.size()));
    if (!escaped) return text;
    std::string result(escaped);
    curl_free(escaped);
    return result;
}

bool equal_ignoring_case(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// Where a redirect may lead: the scheme, host and port of the request's own
// address, and no user name or password (which libcurl would send on).
bool is_same_origin_target(const std::string& own, const std::string& target) {
    using part = parsed_address::part;
    const parsed_address asked(own);
    const parsed_address next(target);
    if (!asked.read() || !next.read()) return false;
    if (next.has(part::user) || next.has(part::password) || next.has(part::options)) return false;
    const std::string next_host = next.text(part::host);
    return !next_host.empty() && equal_ignoring_case(asked.text(part::scheme), next.text(part::scheme)) &&
           equal_ignoring_case(asked.text(part::host), next_host) &&
           asked.text(part::port, true) == next.text(part::port, true);
}

// The statuses whose Location this layer follows (on the same host only).
bool is_followed_redirect(long status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

size_t capture_header(char* buffer, size_t size, size_t count, void* user) {
    const size_t length = size * count;
    auto& s = *static_cast<request::state*>(user);
    std::string line(buffer, length);
    const auto end = line.find_first_of("\r\n");
    if (end != std::string::npos) line.erase(end);
    // A status line begins the headers of another reply (a proxy's answer,
    // an interim reply): the map holds the last reply's.
    if (line.compare(0, 5, "HTTP/") == 0) {
        s.reply_headers.clear();
        return length;
    }
    if (line.size() <= 1) return length;
    const auto separator = line.find(": ");
    if (separator == std::string::npos) return length;
    s.reply_headers.emplace(line.substr(0, separator), line.substr(separator + 2));
    return length;
}

size_t append_body(char* data, size_t size, size_t count, void* user) {
    auto& s = *static_cast<request::state*>(user);
    const size_t length = size * count;
    if (length > s.limits.reply_body_bytes - s.reply_body.size()) {
        s.body_limit_passed = true;
        return 0;
    }
    s.reply_body.append(data, length);
    return length;
}

// A download replaces the total time limit of an ordinary call with its own
// (set after it, so these win).
void apply_download_limits(CURL* handle, const download_options& limits) {
    curl_easy_setopt(handle, CURLOPT_TIMEOUT, limits.max_seconds);
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, limits.low_speed_bytes_per_second);
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, limits.low_speed_seconds);
}

size_t write_download(char* data, size_t size, size_t count, void* user) {
    auto& s = *static_cast<request::state*>(user);
    const size_t length = size * count;
    if (!s.download || !s.download->is_open()) return 0;
    if (length > s.limits.download_bytes - s.downloaded) {
        s.body_limit_passed = true;
        return 0;
    }
    s.download->write(data, static_cast<std::streamsize>(length));
    s.downloaded += length;
    return s.download->good() ? length : 0;
}

// Runs the transfer and follows its redirects itself: only those whose
// target keeps the request's own scheme, host and port, at most
// limits.redirects of them, all within the one time limit of the call. A
// 303 asks for the target with a GET; the others repeat the method and the
// body, so that an upload the service moves still reaches it (answered with
// a GET, the new place's reply would pass for the upload's).
// A redirect elsewhere ends the transfer with `refused_redirect` set: the
// reply is not used and nothing goes to the other host.
CURLcode perform_following_redirects(request::state& s, int method, long total_ms,
                                     const std::string& download_target,
                                     std::unique_ptr<wl::filesystem::ofstream>& file) {
    CURL* handle = s.handle;
    const auto started = std::chrono::steady_clock::now();
    CURLcode code = curl_easy_perform(handle);
    for (long followed = 0; code == CURLE_OK; ++followed) {
        long status = 0;
        curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
        char* location = nullptr;
        // Without a Location libcurl can read, the redirect is the reply.
        if (!is_followed_redirect(status) || curl_easy_getinfo(handle, CURLINFO_REDIRECT_URL, &location) != CURLE_OK ||
            !location)
            break;
        const std::string target = location;
        if (!is_same_origin_target(s.url, target)) {
            s.refused_redirect = target;
            break;
        }
        if (followed >= s.limits.redirects) {
            code = CURLE_TOO_MANY_REDIRECTS;
            break;
        }
        const long spent = static_cast<long>(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count());
        if (spent >= total_ms) {
            code = CURLE_OPERATION_TIMEDOUT;
            break;
        }
        curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, total_ms - spent);
        wl::debug_log::write("[network::request] following a redirect (" + std::to_string(status) +
                                 ") on the same host to " + wl::address_for_log(target),
                             wl::log_mask::network);
        if (status == 303 && method == method_post) {
            method = method_get;
            curl_easy_setopt(handle, CURLOPT_HTTPGET, 1L);
            curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, "GET");
        }
        // What the redirect itself carried is no part of the reply.
        s.reply_body.clear();
        s.reply_headers.clear();
        if (file) {
            file->close();
            file = std::make_unique<wl::filesystem::ofstream>(download_target, std::ios_base::binary | std::ios_base::trunc);
            if (!file->is_open()) throw std::runtime_error("Unable to open file: \"" + download_target + "\"");
            s.download = file.get();
            s.downloaded = 0;
        }
        s.hop_url = target;
        curl_easy_setopt(handle, CURLOPT_URL, s.hop_url.c_str());
        code = curl_easy_perform(handle);
    }
    return code;
}

}  // namespace

request::request(const std::string& path, const std::string& host, const std::string& account_key)
    : state_(std::make_unique<state>()) {
    if (!is_safe_request_path(path)) {
        wl::debug_log::write("[network::request] refused request path", wl::log_mask::network | wl::log_mask::error);
        throw WLCore::Network::Exception(wl::get_string("status_error_unhandled_error"));
    }
    // The host comes from the settings or the service (a mirrored account):
    // written "user:pw@host", "host/path" or "host?x" it would send a
    // password, or the keys somewhere else. The text is not logged, as it
    // may hold such a password.
    if (!is_service_host(host)) {
        wl::debug_log::write("[network::request] refused host: not a host name or address with an optional port",
                             wl::log_mask::network | wl::log_mask::error);
        throw WLCore::Network::Exception(wl::get_string("status_error_unhandled_error"));
    }
    state& s = *state_;
    s.path = path;

    config& settings = config::instance();
    const bool corporate_network_workaround = settings.get_corporate_network_workaround();
    const std::string proxy_server = settings.get_proxy_server();
    const std::string proxy_port = settings.get_proxy_port();
    const std::string proxy_username = settings.get_proxy_username();
    const std::string proxy_password = settings.get_proxy_password_hash();
    // The log applies the setting debug_log_level.
    const bool verbose = wl::debug_log::writes(wl::log_mask::network);
    s.secrets = held_secrets();
    add_secret(s.secrets, account_key);

    s.handle = take_handle();
    if (!s.handle) {
        wl::debug_log::write("[network::request] unable to initialize network library for " + path, wl::log_mask::network | wl::log_mask::error);
        return;
    }
    CURL* handle = s.handle;

    // The peer is always verified; see tls_options for revocation.
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(handle, CURLOPT_SSL_OPTIONS, tls_options(corporate_network_workaround));
    const std::string authority = certificate_authority_file();
    if (!authority.empty()) curl_easy_setopt(handle, CURLOPT_CAINFO, authority.c_str());

    s.url = "https://";
    curl_easy_setopt(handle, CURLOPT_SSL_ENABLE_ALPN, 0L);
    s.url += host + path;
    curl_easy_setopt(handle, CURLOPT_URL, s.url.c_str());

    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);

    s.user_agent = std::string("Wendlow Client v") + client_version;
    wl::debug_log::write("[network]User Agent = " + s.user_agent, wl::log_mask::network);
    curl_easy_setopt(handle, CURLOPT_USERAGENT, s.user_agent.c_str());

    // libcurl follows no redirect: the transfer follows one itself, only
    // on the request's own scheme, host and port (perform_following_redirects), so
    // keys and bodies never go anywhere else, whatever the Location says.
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);

    if (!proxy_server.empty() && !proxy_port.empty()) {
        curl_easy_setopt(handle, CURLOPT_PROXY, proxy_server.c_str());
        curl_easy_setopt(handle, CURLOPT_PROXYPORT, proxy_port_number(proxy_port));
        curl_easy_setopt(handle, CURLOPT_PROXYTYPE, static_cast<long>(CURLPROXY_HTTP));
        if (!proxy_username.empty() && !proxy_password.empty()) {
            // Separate options, so a colon in the user name cannot shift
            // part of it into the password.
            // libcurl takes both as URL-encoded: a "%41" in a password
            // would otherwise reach the proxy as "A".
            s.proxy_username = url_escaped(handle, proxy_username);
            s.proxy_password = url_escaped(handle, proxy_password);
            curl_easy_setopt(handle, CURLOPT_PROXYUSERNAME, s.proxy_username.c_str());
            curl_easy_setopt(handle, CURLOPT_PROXYPASSWORD, s.proxy_password.c_str());
            curl_easy_setopt(handle, CURLOPT_PROXYAUTH, proxy_authentication_methods());
            wl::debug_log::write("[network] Proxy user:pwd " + wl::redacted(), wl::log_mask::network);
        }
    }

    if (verbose) {
        curl_easy_setopt(handle, CURLOPT_VERBOSE, 1L);
        curl_easy_setopt(handle, CURLOPT_DEBUGFUNCTION, verbose_text);
        curl_easy_setopt(handle, CURLOPT_DEBUGDATA, &s.secrets);
    }

    add_param("account_key", account_key);
    add_param("computer_name", settings.get_computer_name());
    add_param("os_username", settings.get_os_username());
    add_param("client_version", client_version);
    add_param("os_id", "1");
    add_param("data_version", "2");
}

request::~request() = default;

void request::add_param(const std::string& name, const std::string& value) {
    state& s = *state_;
    const bool hidden = is_secret_field(name) || is_uploaded_content_field(name);
    const std::string logged = hidden ? wl::redacted() : value;
    // Also out of a reply that echoes it.
    if (hidden) add_secret(s.secrets, value);
    wl::debug_log::write("[network::request] add_param " + name + "=" + shown(logged), wl::log_mask::network);
    s.fields.emplace_back(name, logged);
    if (!s.handle) return;
    curl_formadd(&s.form_first, &s.form_last, CURLFORM_COPYNAME, name.c_str(), CURLFORM_NAMELENGTH,
                 static_cast<long>(name.size()), CURLFORM_COPYCONTENTS, value.c_str(),
                 CURLFORM_CONTENTSLENGTH, static_cast<long>(value.size()), CURLFORM_END);
}

void request::add_header(const std::string& name, const std::string& value) {
    state& s = *state_;
    if (name.empty() || has_control_character(name) || has_control_character(value)) {
        wl::debug_log::write("[network::request] refused header " + (has_control_character(name) ? std::string("name") : name) +
                                 ": a control character in it",
                             wl::log_mask::network | wl::log_mask::error);
        throw WLCore::Network::Exception(wl::get_string("status_error_unhandled_error"));
    }
    const std::string line = name + ": " + value;
    if (name == "Authorization") {
        add_secret(s.secrets, value);
        wl::debug_log::write("[network::request] add_header " + name + ": " + wl::redacted(), wl::log_mask::network);
    } else {
        wl::debug_log::write("[network::request] add_header " + shown(line), wl::log_mask::network);
    }
    s.header_list = curl_slist_append(s.header_list, line.c_str());
}

void request::add_file(const std::string& file_name, const std::string& contents, bool gzipped) {
    state& s = *state_;
    add_param("gz", gzipped ? "1" : "0");
    wl::debug_log::write("[request::add_file] file_name: " + file_name +
                             " is_gzipped: " + (gzipped ? "true" : "false"),
                         wl::log_mask::network);
    wl::debug_log::write("[wl::network::request::add_file] file_name " + file_name, wl::log_mask::network);
    s.fields.emplace_back("file", wl::redacted());
    // A reply that echoes the file shows it as the marker too.
    add_secret(s.secrets, contents);
    int form_code = CURL_FORMADD_NULL;
    if (s.handle) {
        s.file_buffers.push_back(contents);
        const std::string& buffer = s.file_buffers.back();
        form_code = curl_formadd(&s.form_first, &s.form_last, CURLFORM_COPYNAME, "file", CURLFORM_BUFFER,
                                 file_name.c_str(), CURLFORM_BUFFERPTR, buffer.data(), CURLFORM_BUFFERLENGTH,
                                 static_cast<long>(buffer.size()), CURLFORM_END);
    }
    // Only a part that could not be added is an error.
    wl::debug_log::write("[wl::network::request::add_file] formCode " + std::to_string(form_code) +
                             " file_name: " + file_name,
                         form_code == CURL_FORMADD_OK ? wl::log_mask::network : wl::log_mask::network | wl::log_mask::error);
}

std::string request::fields_text() const {
    std::string text;
    for (const auto& field : state_->fields) {
        if (!text.empty()) text += "&";
        text += field.first + "=" + field.second;
    }
    return shown(text);
}

std::string request::shown(const std::string& text) const { return logged_excerpt(text, state_->secrets); }

request::transfer_result request::get_response(int method, const std::string& download_target) {
    state& s = *state_;
    transfer_result result;
    std::unique_ptr<wl::filesystem::ofstream> file;
    try {
        CURLcode code = CURLE_BAD_FUNCTION_ARGUMENT;
        const bool logged = wl::debug_log::writes(wl::log_mask::network);
        if (s.handle) {
            CURL* handle = s.handle;
            s.limits = current_request_limits();
            curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(s.limits.total_time.count()));
            curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(s.limits.connect_time.count()));
            curl_easy_setopt(handle, CURLOPT_ACCEPT_ENCODING, "");

            curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, capture_header);
            curl_easy_setopt(handle, CURLOPT_HEADERDATA, &s);
            curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, s.error_buffer);

            if (method == method_post) {
                curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, "POST");
                const std::string params = logged ? fields_text() : std::string();
                wl::debug_log::write("[network:request:get_response] http_post params: " + params, wl::log_mask::network);
                wl::debug_log::write("[network:request:get_response] _body.length " + std::to_string(_body.size()),
                                     wl::log_mask::network);
                if (logged)
                    wl::debug_log::write(
                        "[network:request:get_response] _body " + (credentials ? wl::redacted() : shown(_body)),
                        wl::log_mask::network);
                if (!_body.empty()) {
                    curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(_body.size()));
                    curl_easy_setopt(handle, CURLOPT_POSTFIELDS, _body.data());
                } else {
                    curl_easy_setopt(handle, CURLOPT_HTTPPOST, s.form_first);
                    wl::debug_log::write("[network:request:get_response] http_post params: " + params, wl::log_mask::network);
                }
            } else {
                curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, "GET");
            }

            if (!download_target.empty()) {
                file = std::make_unique<wl::filesystem::ofstream>(download_target,
                                                                  std::ios_base::binary | std::ios_base::trunc);
                if (!file->is_open()) {
                    wl::debug_log::write("[network::request:get_response] unable to open file: " + download_target,
                                         wl::log_mask::network | wl::log_mask::error);
                    throw std::runtime_error("Unable to open file: \"" + download_target + "\"");
                }
                s.download = file.get();
                curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, write_download);
                apply_download_limits(handle, download_limits_);
            } else {
                curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, append_body);
            }
            curl_easy_setopt(handle, CURLOPT_WRITEDATA, &s);

            curl_easy_setopt(handle, CURLOPT_HTTPHEADER, s.header_list);
            const long total_ms = download_target.empty() ? static_cast<long>(s.limits.total_time.count())
                                                          : download_limits_.max_seconds * 1000;
            code = perform_following_redirects(s, method, total_ms, download_target, file);
        }

        if (code != CURLE_OK) {
            wl::debug_log::write("[network::request::perform_curl_request]HTTP Response (!CURLE_OK): " +
                                     std::to_string(code) + " : " + curl_easy_strerror(code),
                                 wl::log_mask::network | wl::log_mask::error);
            wl::debug_log::write(
                std::string("[network::request::perform_curl_request] curl_error_buffer: ") + shown(s.error_buffer),
                wl::log_mask::network);
        } else {
            wl::debug_log::write("[network::request]curl result: " + std::to_string(code), wl::log_mask::network);
        }
        if (logged) {
            std::string headers_text;
            for (const auto& header : s.reply_headers) {
                const bool cookie = header.first == "Set-Cookie";
                headers_text += header.first + ": " + (cookie ? wl::redacted() : header.second) + "\n";
            }
            wl::debug_log::write("[network::request] header: " + shown(headers_text), wl::log_mask::network);
            wl::debug_log::write("[network::request] body: " + (credentials ? wl::redacted() : shown(s.reply_body)),
                                 wl::log_mask::network);
        }

        long status = 0;
        if (s.handle) curl_easy_getinfo(s.handle, CURLINFO_RESPONSE_CODE, &status);
        s.release_transfer();
        s.download = nullptr;
        if (!s.refused_redirect.empty())
            throw std::runtime_error("a redirect to another scheme, host or port was refused: " +
                                     shown(wl::address_for_log(s.refused_redirect)));
        if (s.body_limit_passed) {
            s.reply_body.clear();
            throw std::runtime_error("the reply passed the limit of " +
                                     std::to_string(download_target.empty() ? s.limits.reply_body_bytes
                                                                            : s.limits.download_bytes) +
                                     " bytes and was stopped");
        }
        if (file && file->is_open()) {
            file->close();
            // A download cut short must not look like a whole file.
            if (file->fail() && code == CURLE_OK)
                throw std::runtime_error("Unable to write file: \"" + download_target + "\"");
        }
        result.code = code;
        result.body = std::move(s.reply_body);
        result.headers = std::move(s.reply_headers);
        result.status = static_cast<std::int32_t>(status);
        return result;
    } catch (const std::exception& error) {
        s.release_transfer();
        s.download = nullptr;
        wl::debug_log::write(std::string("wl::network::perform_curl_request() Caught std::exception: ") + error.what(),
                             wl::log_mask::network | wl::log_mask::error);
        throw WLCore::Network::Exception(wl::get_string("status_error_unhandled_error"));
    } catch (...) {
        s.release_transfer();
        wl::debug_log::write("wl::network::perform_curl_request() Caught unknown exception!", wl::log_mask::network | wl::log_mask::error);
        throw WLCore::Network::Exception(wl::get_string("status_error_unhandled_error"));
    }
}

response request::perform(int method) {
    transfer_result result = get_response(method, std::string());
    if (result.code != CURLE_OK) {
        wl::debug_log::write("wl::network::request::perform() CURLcode = " + std::to_string(result.code), wl::log_mask::network | wl::log_mask::error);
        throw WLCore::Network::CurlError(curl_status_text(result.code));
    }
    response reply;
    reply.body = std::move(result.body);
    reply.status = result.status;
    reply.headers = std::move(result.headers);
    reply.secrets = state_->secrets;
    return reply;
}

response request::perform_download_request(const std::string& target_path, const download_options& limits) {
    download_limits_ = limits;
    transfer_result result = get_response(method_get, target_path);
    if (result.code != CURLE_OK) {
        wl::debug_log::write(
            "wl::network::request::perform_download_request() CURLcode = " + std::to_string(result.code), wl::log_mask::network | wl::log_mask::error);
        throw WLCore::Network::CurlError(curl_status_text(result.code));
    }
    response reply;
    reply.status = result.status;
    reply.headers = std::move(result.headers);
    reply.secrets = state_->secrets;
    return reply;
}

namespace {

// Whether a widely reachable site answers over plain http: tells a name
// that does not resolve apart from a missing connection.
bool connectivity_probe_succeeds() {
    CURL* handle = curl_easy_init();
    if (!handle) return false;
    const std::string address = probe_address();
    curl_easy_setopt(handle, CURLOPT_URL, address.c_str());
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    const request_limits limits = current_request_limits();
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(limits.total_time.count()));
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits.connect_time.count()));
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, discard_body);
    const CURLcode code = curl_easy_perform(handle);
    curl_easy_cleanup(handle);
    return code == CURLE_OK;
}

}  // namespace

std::string curl_status_text(int code) {
    switch (code) {
        case CURLE_OK:
            return "CURLE_OK";
        case CURLE_COULDNT_RESOLVE_PROXY:
            return wl::get_string("status_error_proxy_settings");
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_SEND_ERROR:
        case CURLE_RECV_ERROR:
            return wl::get_string(connectivity_probe_succeeds() ? "status_error_unable_to_resolve"
                                                                 : "status_error_internet_unavailable");
        case CURLE_COULDNT_CONNECT:
            return wl::get_string("status_error_internet_unavailable");
        case CURLE_OPERATION_TIMEDOUT:
            return wl::get_string("status_error_connection_timeout");
        case CURLE_SSL_CONNECT_ERROR:
            return wl::get_string("status_error_firewall_blocking");
        default:
            return wl::get_string("status_error_unhandled_error") + std::to_string(code) + "): " +
                   curl_easy_strerror(static_cast<CURLcode>(code));
    }
}

request_limits current_request_limits() {
    std::lock_guard<std::mutex> lock(limits_lock);
    return limits_in_force;
}

void set_request_limits(const request_limits& limits) {
    std::lock_guard<std::mutex> lock(limits_lock);
    limits_in_force = limits;
}

std::string logged_excerpt(const std::string& text, const std::vector<std::string>& secrets) {
    if (text.size() <= logged_body_bytes) return without_secrets(text, secrets);
    // A secret that begins before the cut lies whole inside the window, so
    // no piece of one is left at the cut.
    size_t window = logged_body_bytes;
    for (const auto& secret : secrets) window = std::max(window, logged_body_bytes + secret.size());
    std::string shown_part = without_secrets(text.substr(0, window), secrets);
    if (shown_part.size() > logged_body_bytes) shown_part.resize(logged_body_bytes);
    return shown_part + "... (" + std::to_string(text.size()) + " bytes)";
}

namespace {

void add_once(std::vector<std::string>& secrets, const std::string& value) {
    for (const auto& known : secrets)
        if (known == value) return;
    secrets.push_back(value);
}

}  // namespace

void add_secret(std::vector<std::string>& secrets, const std::string& value) {
    if (value.size() < shortest_secret) return;
    add_once(secrets, value);
    // A reply that quotes what it was sent inside a JSON text has it
    // escaped: as this library writes it, and with every non-ASCII letter
    // as \u escapes, as many services write it.
    for (const bool ascii : {false, true}) {
        std::string escaped = nlohmann::json(value).dump(-1, ' ', ascii, nlohmann::json::error_handler_t::replace);
        escaped = escaped.substr(1, escaped.size() - 2);
        if (escaped != value) add_once(secrets, escaped);
    }
}

std::vector<std::string> held_secrets() {
    const config& settings = config::instance();
    std::vector<std::string> secrets;
    add_secret(secrets, settings.get_account_key());
    add_secret(secrets, settings.get_data_key());
    add_secret(secrets, settings.get_enterprise_team_key());
    for (const auto& mirror : settings.get_mirrored_accounts()) add_secret(secrets, mirror.account_key);
    add_secret(secrets, settings.get_proxy_username());
    add_secret(secrets, settings.get_proxy_password_hash());
    return secrets;
}

bool is_plain_credential(const std::string& value) {
    return value.size() <= longest_credential && !has_control_character(value);
}

bool is_service_host(const std::string& host) {
    if (host.empty() || host.size() > 300) return false;
    for (const char c : host) {
        const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                             c == '.' || c == '_' || c == ':' || c == '[' || c == ']';
        if (!allowed) return false;
    }
    // The whole address as libcurl will read it: its host and port must
    // give back exactly the text, so nothing of it is read as anything else.
    const parsed_address address("https://" + host + "/");
    if (!address.read()) return false;
    const std::string read_host = address.text(parsed_address::part::host);
    const std::string read_port = address.text(parsed_address::part::port);
    return !read_host.empty() && (read_port.empty() ? read_host : read_host + ":" + read_port) == host;
}

bool is_safe_request_path(const std::string& path) {
    if (path.empty() || path[0] != '/') return false;
    if (path.size() > 1 && path[1] == '/') return false;
    for (const char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f || c == ' ' || c == '@' || c == '\\') return false;
    }
    return true;
}

long tls_options(bool corporate_network_workaround) {
    if (corporate_network_workaround) return static_cast<long>(CURLSSLOPT_NATIVE_CA | CURLSSLOPT_NO_REVOKE);
    return static_cast<long>(CURLSSLOPT_REVOKE_BEST_EFFORT);
}

unsigned long proxy_authentication_methods() { return CURLAUTH_ANY; }

long proxy_port_number(const std::string& text) {
    long number = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') break;
        // Past any port number: libcurl refuses it as it would any bad port.
        if (number > 1000000) break;
        number = number * 10 + (c - '0');
    }
    return number;
}

#if defined(WENDLOW_TEST_SEAMS)
namespace tests {

void set_certificate_authority_file(const std::string& path) {
    std::lock_guard<std::mutex> lock(seam_lock);
    seam_certificate_authority_file = path;
}

void set_connectivity_probe_address(const std::string& address) {
    std::lock_guard<std::mutex> lock(seam_lock);
    seam_probe_address = address;
}

}  // namespace tests
#endif

}  // namespace network
}  // namespace wl
