#pragma once
// JSON from the Assistant page as the bridge reads and logs it: parsed only
// when its nesting stays shallow (the library's writer, and the log copy's
// redaction, recurse once per level), and logged without the values of
// members that hold secrets.

#include <cstddef>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace Wendlow {
namespace UI {

// Deeper than any message of the page; deeper text is not parsed at all.
constexpr std::size_t page_json_depth_limit = 64;

// The parsed value, or nothing for text that is not JSON or nests deeper
// than the limit.
std::optional<nlohmann::json> parse_page_json(const std::string& text);

// True for a member name whose value is a credential: a password, token,
// key, secret, user name, cookie or authorisation of any spelling that holds
// one of those words, in any letter case.
bool is_secret_member_name(const std::string& name);

// A page message as the debug log shows it: compact JSON with the value of
// every secret member, at any depth, replaced by "[redacted]"; a text that
// holds JSON itself (a request's "params") is treated the same inside; the
// keys the settings hold are redacted wherever they appear; at most a few
// kilobytes.
std::string message_for_log(const nlohmann::json& message);

// A JSON-library failure's description without the piece of the input that
// a parse error quotes.
std::string json_error_for_log(const nlohmann::json::exception& error);

}  // namespace UI
}  // namespace Wendlow
