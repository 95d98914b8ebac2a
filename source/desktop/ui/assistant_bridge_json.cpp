#include "desktop/ui/assistant_bridge_json.h"

#include <cctype>

#include "WLCore/redaction.h"
#include "WLCore/wl_utf8.h"
#include "network/api.h"

namespace Wendlow {
namespace UI {

namespace {

using nlohmann::json;

// The longest log copy of one message.
constexpr std::size_t logged_message_limit = 4096;
// How many texts-that-hold-JSON inside each other the log copy looks into.
constexpr int nested_text_limit = 4;

bool nests_deeper_than(const std::string& text, std::size_t limit) {
    std::size_t depth = 0;
    bool in_string = false;
    bool escaped = false;
    for (const char c : text) {
        if (in_string) {
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                in_string = false;
            }
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            if (++depth > limit) return true;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return false;
}

bool may_hold_json(const std::string& text) {
    for (const char c : text) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
        return c == '{' || c == '[';
    }
    return false;
}

std::string compact(const json& value) { return value.dump(-1, ' ', false, json::error_handler_t::replace); }

json without_secrets(const json& value, int text_level) {
    if (value.is_object()) {
        json copy = json::object();
        for (auto member = value.begin(); member != value.end(); ++member) {
            copy[member.key()] =
                is_secret_member_name(member.key()) ? json(wl::redacted()) : without_secrets(member.value(), text_level);
        }
        return copy;
    }
    if (value.is_array()) {
        json copy = json::array();
        for (const json& element : value) copy.push_back(without_secrets(element, text_level));
        return copy;
    }
    if (value.is_string() && text_level < nested_text_limit) {
        const std::string& text = value.get_ref<const std::string&>();
        if (may_hold_json(text)) {
            if (const std::optional<json> inner = parse_page_json(text)) {
                return compact(without_secrets(*inner, text_level + 1));
            }
        }
    }
    return value;
}

}  // namespace

std::optional<nlohmann::json> parse_page_json(const std::string& text) {
    if (nests_deeper_than(text, page_json_depth_limit)) return std::nullopt;
    json value = json::parse(text, nullptr, false);
    if (value.is_discarded()) return std::nullopt;
    return value;
}

bool is_secret_member_name(const std::string& name) {
    static const char* const words[] = {"password", "passwd", "pwd",       "secret", "token",    "key",
                                        "auth",     "cookie", "credential", "username", "user_name"};
    std::string lower;
    lower.reserve(name.size());
    for (const unsigned char c : name) lower += static_cast<char>(std::tolower(c));
    for (const char* word : words) {
        if (lower.find(word) != std::string::npos) return true;
    }
    return false;
}

std::string message_for_log(const nlohmann::json& message) {
    std::string text = WLCore::Network::API::loggable_reply_body(compact(without_secrets(message, 0)));
    if (text.size() > logged_message_limit) text = wl::utf8_truncate(text, logged_message_limit) + "...";
    return text;
}

std::string json_error_for_log(const nlohmann::json::exception& error) {
    std::string text = error.what();
    const std::size_t quoted = text.find("; last read:");
    if (quoted != std::string::npos) text.erase(quoted);
    return text;
}

}  // namespace UI
}  // namespace Wendlow
