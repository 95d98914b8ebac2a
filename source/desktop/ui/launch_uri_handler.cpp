#include "desktop/ui/launch_uri_handler.h"

#include <cstring>
#include <vector>

#include "WLCore/config.h"
#include "WLCore/debug_log.h"
#include "WLCore/redaction.h"
#include "WLCore/text.h"
#include "desktop/ui/desktop_ui.h"

namespace wl {

const char* const launch_uri_scheme = "wendlow://";

namespace {

constexpr char token_pair_start[] = "token=";
constexpr std::size_t token_pair_length = sizeof token_pair_start - 1;

void log_error(const std::string& text) { debug_log::write(text, log_mask::error); }

bool starts_token_pair(const std::string& text, std::size_t at) {
    if (text.size() - at < token_pair_length) return false;
    for (std::size_t i = 0; i < token_pair_length; ++i) {
        char c = text[at + i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != token_pair_start[i]) return false;
    }
    return true;
}

// The path of a launch URI without its query or fragment and without one
// trailing "/": "activate" for "wendlow://activate/?token=T".
std::string route_of(const std::string& uri) {
    std::string route = uri.substr(std::strlen(launch_uri_scheme));
    route = route.substr(0, route.find_first_of("?#"));
    if (!route.empty() && route.back() == '/') route.pop_back();
    return route;
}

void queue_plain_event(std::int32_t kind) {
    ui_event event;
    event.kind = kind;
    ui::instance().queue_event(event);
}

void sign_in_with(const std::string& token) {
    desktop_ui& shell = desktop_ui::instance();
    // Any web page can offer a sign-in link: switching to the account of
    // someone else's token is the user's decision, never the link's.
    if (config::instance().is_authenticated() &&
        !shell.show_confirm_box("This computer is already signed in to Wendlow. Do you want to sign in with the "
                                "account of this link instead?",
                                "Wendlow")) {
        log_error("handle_wendlow_uri: sign-in with the link's token declined; the account stays as it was.");
        return;
    }
    shell.activate_with_token(token);
}

}  // namespace

bool is_launch_uri(const std::string& text) {
    return text.compare(0, std::strlen(launch_uri_scheme), launch_uri_scheme) == 0;
}

std::string launch_uri_for_log(const std::string& text) {
    std::string shown;
    shown.reserve(text.size());
    std::size_t at = 0;
    while (at < text.size()) {
        if (!starts_token_pair(text, at)) {
            shown += text[at++];
            continue;
        }
        shown.append(text, at, token_pair_length);
        shown += redacted();
        at += token_pair_length;
        const std::size_t end = text.find('&', at);
        at = end == std::string::npos ? text.size() : end;
    }
    return shown;
}

std::string parse_activation_url(const std::string& url) {
    log_error("activation: about to parse url. url: " + launch_uri_for_log(url));
    if (!is_launch_uri(url)) {
        log_error("activation error: could not find `wendlow://`. url: " + launch_uri_for_log(url));
        return std::string();
    }
    const std::string rest = url.substr(url.find("://") + 3);
    const std::size_t question = rest.find('?');
    if (question == std::string::npos) {
        log_error("activation error: could not find `?`. url: " + launch_uri_for_log(rest));
        return std::string();
    }
    std::string path = rest.substr(0, question);
    if (!path.empty() && path.back() == '/') path.pop_back();
    if (path != "activate") {
        log_error("activation error: path is not equal to `activate`. url: " + launch_uri_for_log(rest));
        return std::string();
    }
    for (const std::string& piece : split_string(rest.substr(question + 1), "&")) {
        const std::vector<std::string> parts = split_string(piece, "=");
        if (parts.size() != 2) {
            log_error("activation error: param_pair does not include a key and value. url: " +
                      launch_uri_for_log(rest));
            continue;
        }
        if (parts[0] == "token") {
            log_error("activation: successfully parsed activation token.");
            return parts[1];
        }
    }
    return std::string();
}

bool handle_wendlow_uri(const std::string& uri) {
    if (!is_launch_uri(uri)) {
        log_error("handle_wendlow_uri error: could not find `wendlow://`. uri: " + launch_uri_for_log(uri));
        return false;
    }
    const std::string route = route_of(uri);
    if (route == "activate") {
        const std::string token = parse_activation_url(uri);
        if (!token.empty()) sign_in_with(token);
        return true;
    }
    if (route == "assistant/focus") {
        queue_plain_event(UI_EVENT_OPEN_FOCUS_SESSION);
        return true;
    }
    if (route == "assistant/open") {
        queue_plain_event(UI_EVENT_SHOW_ASSISTANT);
        return true;
    }
    log_error("handle_wendlow_uri error: not a path of the client's links. uri: " + launch_uri_for_log(uri));
    return false;
}

}  // namespace wl
