#include "desktop/ui/assistant_bridge_window.h"

#include <cctype>
#include <exception>
#include <limits>
#include <optional>
#include <utility>

#include <nlohmann/json.hpp>

#include "WLCore/debug_log.h"
#include "WLCore/redaction.h"
#include "WLCore/wl_utf8.h"
#include "desktop/ui/assistant_bridge.h"
#include "desktop/ui/assistant_bridge_json.h"
#include "network/api.h"
#include "ui_core/ui.h"

namespace wl {

namespace {

using nlohmann::json;

constexpr std::uint32_t message_mask = log_mask::error;
constexpr std::uint32_t refusal_mask = log_mask::error | log_mask::user_interface;

void log(const std::string& text, std::uint32_t mask) { debug_log::write(text, mask); }

// An address from the page as the log shows it: no query or fragment, no
// user-info, no key the settings hold, whole characters, bounded (a "data:"
// address holds a document).
std::string shown_address(const std::string& address) {
    return utf8_truncate(utf8_sanitize(WLCore::Network::API::loggable_reply_body(address_for_log(address))), 256);
}

std::string lower_case(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool starts_with_ignoring_case(const std::string& text, const std::string& start) {
    return lower_case(text.substr(0, start.size())) == start;
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A "file:" address in one spelling: scheme in small letters, no fragment,
// no "localhost" host, every escape decoded but those of "/", "\" and NUL
// (which would make another path of it), a drive letter in capitals.
// Empty for any other scheme.
std::string comparable_file_address(const std::string& address) {
    if (!starts_with_ignoring_case(address, "file:")) return std::string();
    std::string rest = address.substr(5, address.find('#') == std::string::npos ? std::string::npos
                                                                                 : address.find('#') - 5);
    if (starts_with_ignoring_case(rest, "//localhost/")) rest = "///" + rest.substr(12);
    std::string decoded;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] == '%' && i + 2 < rest.size() && hex_value(rest[i + 1]) >= 0 && hex_value(rest[i + 2]) >= 0) {
            const char byte = static_cast<char>(hex_value(rest[i + 1]) * 16 + hex_value(rest[i + 2]));
            if (byte == '/' || byte == '\\' || byte == '\0') {
                decoded += '%';
                decoded += static_cast<char>(std::toupper(static_cast<unsigned char>(rest[i + 1])));
                decoded += static_cast<char>(std::toupper(static_cast<unsigned char>(rest[i + 2])));
            } else {
                decoded += byte;
            }
            i += 2;
        } else {
            decoded += rest[i] == '\\' ? '/' : rest[i];
        }
    }
    if (decoded.size() >= 5 && decoded.compare(0, 3, "///") == 0 && std::isalpha(static_cast<unsigned char>(decoded[3])) &&
        decoded[4] == ':') {
        decoded[3] = static_cast<char>(std::toupper(static_cast<unsigned char>(decoded[3])));
    }
    return "file:" + decoded;
}

bool is_web_address(const std::string& address) {
    return starts_with_ignoring_case(address, "http://") || starts_with_ignoring_case(address, "https://");
}

bool is_document_from_text(const std::string& address) {
    return lower_case(address) == "about:blank" || starts_with_ignoring_case(address, "data:");
}

std::int32_t size_member(const json& message, const char* name) {
    const auto found = message.find(name);
    if (found == message.end() || !found->is_number_integer()) return 0;
    if (found->is_number_unsigned()) {
        const std::uint64_t value = found->get<std::uint64_t>();
        return value > 0x7fffffffu ? 0 : static_cast<std::int32_t>(value);
    }
    const std::int64_t value = found->get<std::int64_t>();
    return value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max()
               ? 0
               : static_cast<std::int32_t>(value);
}

}  // namespace

assistant_window_bridge::assistant_window_bridge(ui& owner, resize_handler on_resize)
    : assistant_window_bridge(owner, std::move(on_resize), Wendlow::UI::assistant_page_address()) {}

assistant_window_bridge::assistant_window_bridge(ui& owner, resize_handler on_resize, std::string page_address)
    : owner_(owner),
      on_resize_(std::move(on_resize)),
      page_address_(std::move(page_address)),
      page_key_(comparable_file_address(page_address_)) {}

bool assistant_window_bridge::is_page_address(const std::string& address) const {
    if (page_key_.empty() || address.find('?') != std::string::npos) return false;
    return comparable_file_address(address) == page_key_;
}

void assistant_window_bridge::on_web_message(const platform::web_message& message) {
    if (!is_page_address(message.source)) {
        log("[windows_ui]ASSISTANT: web message from another document dropped: " + shown_address(message.source),
            refusal_mask);
        return;
    }
    log("[windows_ui]ASSISTANT: WebMessageReceived", message_mask);
    std::optional<json> parsed = Wendlow::UI::parse_page_json(message.json);
    if (!parsed) {
        // Not knowing its members, the log cannot tell its secrets apart.
        log("[windows_ui]ASSISTANT: a message of " + std::to_string(message.json.size()) +
                " bytes that is no JSON (or nests too deeply) dropped",
            message_mask);
        return;
    }
    log("[windows_ui]ASSISTANT: " + Wendlow::UI::message_for_log(*parsed), message_mask);

    if (parsed->is_object()) {
        const auto event = parsed->find("event");
        if (event != parsed->end() && event->is_string() && event->get_ref<const std::string&>() == "resize_frame_ready") {
            if (on_resize_) on_resize_({size_member(*parsed, "width"), size_member(*parsed, "height")});
            return;
        }
    }

    const bool was_ready = owner_.is_page_ready();
    bool ready = was_ready;
    try {
        Wendlow::UI::Assistant::on_respond_to_webview_events(ready, std::move(*parsed));
    } catch (const std::exception& error) {
        log(std::string("[windows_ui]ASSISTANT: handling the page's message failed: ") + error.what(), message_mask);
    } catch (...) {
        log("[windows_ui]ASSISTANT: handling the page's message failed", message_mask);
    }
    if (ready != was_ready) owner_.set_page_ready(ready);
}

void assistant_window_bridge::on_navigation_starting(platform::navigation_starting& navigation) {
    if (is_page_address(navigation.address)) return;
    if (document_from_text_expected_ && is_document_from_text(navigation.address)) {
        document_from_text_expected_ = false;
        return;
    }
    navigation.cancel = true;
    keep_out(navigation.address, "navigation away from the page cancelled");
}

void assistant_window_bridge::on_new_window_requested(platform::new_window_request& request) {
    request.deny = true;
    keep_out(request.address, "new window denied");
}

void assistant_window_bridge::keep_out(const std::string& address, const char* what) {
    log(std::string("[windows_ui]ASSISTANT: ") + what + ": " + shown_address(address), refusal_mask);
    if (is_web_address(address)) owner_.ux_open_url(address);
}

}  // namespace wl
