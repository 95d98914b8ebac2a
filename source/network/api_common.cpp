#include "network/api.h"

#include "WLCore/config.h"
#include "WLCore/debug_log.h"
#include "WLCore/redaction.h"
#include "WLCore/strings.h"

#include <limits>

namespace WLCore {
namespace Network {
namespace API {

void validate_response_status_code(const wl::network::response& response, std::int32_t expected,
                                   bool secret_body) {
    if (response.status == expected) return;
    const std::string received = std::to_string(response.status);
    wl::debug_log::write("[API::validate_response_status_code] Received incorrect HTTP status code. Got: " +
                             received + "Expected: " + std::to_string(expected),
                         wl::log_mask::network | wl::log_mask::error);
    wl::debug_log::write("\tHTTP_CODE: " + received, wl::log_mask::network);
    if (wl::debug_log::writes(wl::log_mask::network)) {
        // As in the request layer's own body line: no key the request sent
        // or the settings hold shows, and only an excerpt of a long body.
        std::vector<std::string> secrets = response.secrets;
        for (const auto& held : wl::network::held_secrets()) wl::network::add_secret(secrets, held);
        const std::string body = secret_body ? wl::redacted() : wl::network::logged_excerpt(response.body, secrets);
        wl::debug_log::write("\tBODY: " + body, wl::log_mask::network);
    }
    throw UnexpectedHTTPCode(response.status, wl::get_string("status_error_invalid_response"));
}

std::string loggable_reply_body(const std::string& body) {
    // As in the request layer's own body line: no key the settings hold
    // shows, and only an excerpt of a long body.
    std::vector<std::string> secrets;
    for (const auto& held : wl::network::held_secrets()) wl::network::add_secret(secrets, held);
    return wl::network::logged_excerpt(body, secrets);
}

void throw_exception_if_wl_error_present(const nlohmann::json& reply) {
    if (!reply.is_object()) return;
    const auto array = reply.find("c");
    if (array == reply.end() || !array->is_array() || array->size() < 2) return;

    const nlohmann::json& first = (*array)[0];
    // Unsigned JSON numbers are non-negative by nature; a signed one counts
    // only from 0 up.
    std::uint64_t code = 0;
    if (first.is_number_unsigned())
        code = first.get<std::uint64_t>();
    else if (first.is_number_integer() && first.get<std::int64_t>() >= 0)
        code = static_cast<std::uint64_t>(first.get<std::int64_t>());
    const nlohmann::json& second = (*array)[1];
    // The service's texts reach the log and the status line: no held key
    // in them, and no more than an excerpt.
    const std::vector<std::string> secrets = wl::network::held_secrets();
    const std::string detail =
        second.is_string() ? wl::network::logged_excerpt(second.get<std::string>(), secrets) : std::string();

    std::string message = "No error message provided in WL response.";
    if (reply.contains("error"))
        message = wl::network::logged_excerpt(reply.at("error").get<std::string>(), secrets);
    else if (reply.contains("message"))
        message = wl::network::logged_excerpt(reply.at("message").get<std::string>(), secrets);

    wl::debug_log::write("[API::throw_exception_if_wl_error_present] " + message + " [" + std::to_string(code) +
                             ", " + detail + "]",
                         wl::log_mask::network);
    switch (code) {
        case 0:
            return;
        case 1:
        case 2:
        case 3:
            throw Exception(message);
        case 4:
            throw InvalidKey(message);
        case 5:
            throw TwoFactorRequired(message);
        default:
            throw Exception(wl::format_string("status_error_invalid_wlcode", std::to_string(code)) + " : " + message);
    }
}

std::int32_t reply_int32(const nlohmann::json& value) {
    constexpr std::int64_t low = std::numeric_limits<std::int32_t>::min();
    constexpr std::int64_t high = std::numeric_limits<std::int32_t>::max();
    if (value.is_number_unsigned() && value.get<std::uint64_t>() <= static_cast<std::uint64_t>(high))
        return static_cast<std::int32_t>(value.get<std::uint64_t>());
    if (value.is_number_integer() && !value.is_number_unsigned() && value.get<std::int64_t>() >= low &&
        value.get<std::int64_t>() <= high)
        return static_cast<std::int32_t>(value.get<std::int64_t>());
    throw nlohmann::json::type_error::create(
        302,
        std::string("a 32-bit integer was expected, but the reply holds ") + value.type_name() +
            (value.is_number() ? " " + value.dump() : std::string()),
        &value);
}

std::string web_host() { return wl::config::instance().get_url(); }

std::string api_host() {
    const wl::config& settings = wl::config::instance();
    const std::string api = settings.get_api_url();
    return api.empty() ? settings.get_url() : api;
}

std::string held_account_key() { return wl::config::instance().get_account_key(); }

void add_accept_header(wl::network::request& request) { request.add_header("Accept", "application/json"); }

void add_bearer_header(wl::network::request& request, const std::string& data_key) {
    request.add_header("Authorization", "Bearer: " + data_key);
}

void set_json_body(wl::network::request& request, const nlohmann::json& body, const std::string& content_type) {
    request.add_header("Content-Type", content_type);
    request._body = body.dump();
}

ParseError parse_error_for(const std::string& catch_tag, std::uint32_t catch_mask,
                           const nlohmann::json::exception& error, bool secret_reply) {
    std::string text = error.what();
    // A parse error quotes the last bytes it read (a whole long token).
    const auto quoted = text.find("last read: ");
    if (secret_reply && quoted != std::string::npos) text = text.substr(0, quoted) + "last read: [redacted]";
    text = wl::network::logged_excerpt(text, wl::network::held_secrets());
    wl::debug_log::write(catch_tag + " Caught nlohmann::json::exception: " + text, catch_mask);
    return ParseError();
}

}  // namespace API
}  // namespace Network
}  // namespace WLCore
