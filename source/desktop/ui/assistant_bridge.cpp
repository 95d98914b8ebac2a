// What the Assistant page's messages do. Each message names its event; the
// members it carries are read only as the event needs them, so a message
// with a member of the wrong kind fails where that member is read, after
// the steps before it (the Part of "set_proxy_settings" that stored the
// server stays stored when its port is no text).

#include "desktop/ui/assistant_bridge.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <limits>
#include <mutex>
#include <optional>
#include <utility>

#include "WLCore/config.h"
#include "WLCore/debug_log.h"
#include "WLCore/folders.h"
#include "desktop/ui/assistant_bridge_json.h"
#include "desktop/ui/desktop_ui.h"
#include "network/api.h"
#include "network/network_exceptions.h"
#include "network/web_addresses.h"
#include "platform/version.h"
#include "tracking/focus_manager.h"

namespace Wendlow {
namespace UI {

namespace {

using nlohmann::json;
using wl::config;
using wl::desktop_ui;
using wl::ui;
namespace log_mask = wl::log_mask;

const std::string handler_tag = "[Wendlow::UI::Assistant::on_respond_to_webview_events]";
constexpr std::uint32_t message_failure_mask = log_mask::service | log_mask::network | log_mask::error;
constexpr std::uint32_t cache_result_mask = log_mask::user_interface | log_mask::network;
constexpr std::uint32_t request_failure_mask = log_mask::network | log_mask::error;

// The longest callback name taken from the page.
constexpr std::size_t callback_name_limit = 200;

void log(const std::string& text, std::uint32_t mask) { wl::debug_log::write(text, mask); }

const json* member(const json& message, const char* name) {
    if (!message.is_object()) return nullptr;
    const auto found = message.find(name);
    return found == message.end() ? nullptr : &*found;
}

// Read as the JSON library reads a text: a missing member or one of another
// kind throws its exception, which the handler logs.
std::string text_member(const json& message, const char* name) { return message.at(name).get<std::string>(); }

std::optional<bool> bool_member(const json& message, const char* name) {
    const json* value = member(message, name);
    if (!value || !value->is_boolean()) return std::nullopt;
    return value->get<bool>();
}

// A JSON integer (signed or unsigned, never a float) within [low, high].
std::optional<std::int64_t> integer_within(const json* value, std::int64_t low, std::int64_t high) {
    if (!value) return std::nullopt;
    if (value->is_number_unsigned()) {
        const std::uint64_t number = value->get<std::uint64_t>();
        if (number > static_cast<std::uint64_t>(high)) return std::nullopt;
        return static_cast<std::int64_t>(number);
    }
    if (!value->is_number_integer()) return std::nullopt;
    const std::int64_t number = value->get<std::int64_t>();
    if (number < low || number > high) return std::nullopt;
    return number;
}

std::optional<std::int32_t> int32_member(const json& message, const char* name) {
    const auto number = integer_within(member(message, name), std::numeric_limits<std::int32_t>::min(),
                                       std::numeric_limits<std::int32_t>::max());
    if (!number) return std::nullopt;
    return static_cast<std::int32_t>(*number);
}

std::optional<std::uint32_t> uint32_member(const json& message, const char* name) {
    const auto number = integer_within(member(message, name), 0, std::numeric_limits<std::uint32_t>::max());
    if (!number) return std::nullopt;
    return static_cast<std::uint32_t>(*number);
}

void save(config& settings, const std::function<void()>& change) {
    std::lock_guard<std::recursive_mutex> guard(settings.mutex());
    change();
    settings.save();
}

// Calls the page's function by the name it gave, never running script text
// that came in its place.
void call_page(const std::string& name, const std::string& argument) {
    if (!Assistant::is_callback_name(name)) {
        log(handler_tag + " callback_function is not a function name; the page is not answered",
            message_failure_mask);
        return;
    }
    ui::send_js(name + "(" + argument + ");");
}

// ---- The page's requests to the service ----

// The reply scripts sent to the page, kept (name and text) until the window
// has logged them: a reply may carry what the log must not hold. A few
// more than the UI queue holds, which drops the oldest script itself.
class reply_scripts {
public:
    void add(const std::string& name, const std::string& script) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (sent_.size() >= kept) sent_.pop_front();
        sent_.push_back({name, script});
    }
    std::optional<std::string> name_of(const std::string& script) {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const auto& one : sent_) {
            if (one.second == script) return one.first;
        }
        return std::nullopt;
    }

private:
    static constexpr std::size_t kept = 16;
    std::mutex mutex_;
    std::deque<std::pair<std::string, std::string>> sent_;
};

reply_scripts& replies() {
    static reply_scripts kept;
    return kept;
}

// The handle of the latest request task, process-wide.
struct request_slot {
    std::mutex mutex;
    std::future<void> latest;
};

request_slot& requests() {
    static request_slot slot;
    return slot;
}

// The new task starts first; letting go of the previous handle then waits
// until that task has finished, so at most the two run at once.
void start_request(const json& message) {
    std::future<void> next = std::async(std::launch::async, [copy = message] { Assistant::run_ajax_post(copy); });
    std::future<void> previous;
    {
        std::lock_guard<std::mutex> lock(requests().mutex);
        previous = std::exchange(requests().latest, std::move(next));
    }
    if (previous.valid()) previous.wait();
}

// ---- The events ----

struct event_context {
    bool& page_ready;
    const json& message;
    desktop_ui& ui;
    config& settings;
};

void assistant_ready(event_context& c) {
    c.page_ready = true;
    ui::send_js(std::string("WLX.client.clientVersion(\"") + wl::client_version + "\");");
    c.ui.resend_logging_state();
    desktop_ui::send_focus_end_notify_state();
    ui::send_strict_focus_state();
    c.ui.pull_and_queue_user_global_state();
}

void pause_event(event_context& c) {
    const json* duration = member(c.message, "duration");
    if (const auto minutes = int32_member(c.message, "duration")) {
        c.ui.on_start_pause(*minutes);
    } else if (duration && duration->is_string() && duration->get_ref<const std::string&>().empty()) {
        c.ui.on_start_pause_until_tomorrow();
    } else {
        log(handler_tag + ".pause 'duration' was not present as an integer or string", message_failure_mask);
    }
}

void start_hushblock(event_context& c) {
    // A number that does not fit 32 bits is no duration either: cut to 32
    // bits it would start a session of some other length.
    const auto duration = int32_member(c.message, "duration");
    if (!duration) {
        log(handler_tag + ".start_hushblock 'duration' was not present as an integer", message_failure_mask);
        return;
    }
    const json* unit = member(c.message, "duration_unit");
    const bool in_seconds = unit && unit->is_string() && unit->get_ref<const std::string&>() == "seconds";
    if (*duration > 0) {
        const std::int64_t seconds =
            in_seconds ? static_cast<std::int64_t>(*duration / 60) * 60 : static_cast<std::int64_t>(*duration) * 60;
        if (seconds > std::numeric_limits<std::int32_t>::max()) {
            log(handler_tag + ".start_hushblock 'duration' is longer than a focus session can last",
                message_failure_mask);
            return;
        }
        c.ui.note_focus_session_started_by_page();
        wl::FocusManager::instance().startSession(static_cast<std::int32_t>(seconds), c.message,
                                                  &desktop_ui::send_global_state_to_page);
        return;
    }
    if (c.ui.is_strict_focus_locked()) {
        // The page shows the session stopped: it gets the running one back.
        c.ui.on_strict_focus_refused("stop it");
        c.ui.pull_and_queue_user_global_state();
        return;
    }
    c.ui.note_focus_session_stopped();
    wl::FocusManager::instance().stopSession();
}

void update_cached_file(event_context& c) {
    c.ui.refresh_page_cache_in_background([](bool cached) {
        log(std::string("[Assistant::on_respond_to_webview_events] successfully cached wlx webview: ") +
                (cached ? "true" : "false"),
            cache_result_mask);
    });
}

void set_proxy_settings(event_context& c) {
    config& s = c.settings;
    const std::string server = text_member(c.message, "server");
    save(s, [&] { s.set_proxy_server(server); });
    const std::string port = text_member(c.message, "port");
    save(s, [&] { s.set_proxy_port(port); });
    const std::string username = text_member(c.message, "username");
    save(s, [&] { s.set_proxy_username(username); });
    const std::string password = text_member(c.message, "password");
    save(s, [&] { s.set_proxy_password_hash(password); });
    call_page(text_member(c.message, "callback_function"), "true");
}

void sounds_toggle(event_context& c) {
    const auto enabled = bool_member(c.message, "enabled");
    if (!enabled) return;
    save(c.settings, [&] { c.settings.set_ui_sounds_on(*enabled); });
    c.ui.refresh_bootstrap_script();
}

void focus_end_notify_toggle(event_context& c) {
    const auto enabled = bool_member(c.message, "enabled");
    if (!enabled) return;
    save(c.settings, [&] { c.settings.set_focus_end_notify(*enabled); });
    desktop_ui::send_focus_end_notify_state();
}

void strict_focus_toggle(event_context& c) {
    if (const auto enabled = bool_member(c.message, "enabled")) c.ui.set_strict_focus(*enabled);
}

void set_always_on_top(event_context& c) {
    const json* checked = member(c.message, "checked");
    if (!checked || !checked->is_string()) return;
    const bool on = checked->get_ref<const std::string&>() == "true";
    save(c.settings, [&] { c.settings.set_assistant_always_on_top(on); });
    c.ui.set_assistant_always_on_top(on);
}

void set_dark_mode(event_context& c) {
    const json* enabled = member(c.message, "enabled");
    if (!enabled) return;
    if (enabled->is_boolean()) {
        c.ui.set_assistant_dark_mode(enabled->get<bool>());
    } else if (enabled->is_string()) {
        c.ui.set_assistant_dark_mode(enabled->get_ref<const std::string&>() == "true");
    }
}

void wrapper_height_changed(event_context& c) {
    if (const auto height = uint32_member(c.message, "newHeight")) c.ui.set_assistant_height(*height);
}

void wrapper_width_changed(event_context& c) {
    if (const auto width = uint32_member(c.message, "newWidth")) c.ui.set_assistant_width(*width);
}

struct event_entry {
    const char* name;
    void (*act)(event_context&);
};

const event_entry events[] = {
    {"assistant_ready", assistant_ready},
    {"open_settings", [](event_context&) {}},
    {"open_help", [](event_context& c) { c.ui.show_troubleshooting_window(); }},
    {"pause", pause_event},
    {"unpause", [](event_context& c) { c.ui.on_end_pause(); }},
    {"start_schedule_override", [](event_context& c) { c.ui.on_start_logging_schedule_override(); }},
    {"end_schedule_override", [](event_context& c) { c.ui.on_end_logging_schedule_override(); }},
    {"start_hushblock", start_hushblock},
    {"update_cached_file", update_cached_file},
    {"login_clicked", [](event_context& c) { c.ui.ux_open_url(wl::activation_page_url()); }},
    {"check_version", [](event_context& c) { c.ui.install_requested_update_in_background(); }},
    {"set_proxy_settings", set_proxy_settings},
    {"quit", [](event_context& c) { c.ui.on_quit(); }},
    {"feed_read", [](event_context& c) { c.settings.set_feed_updated(false); }},
    {"open_url", [](event_context& c) { c.ui.ux_open_url(text_member(c.message, "url")); }},
    {"ajax_post", [](event_context& c) { start_request(c.message); }},
    {"check_global_state", [](event_context& c) { c.ui.pull_and_queue_user_global_state(); }},
    {"close_assistant_window", [](event_context& c) { c.ui.hide_assistant_window(); }},
    {"sounds_toggle", sounds_toggle},
    {"focus_end_notify_toggle", focus_end_notify_toggle},
    {"strict_focus_toggle", strict_focus_toggle},
    {"set_always_on_top", set_always_on_top},
    {"sign_out", [](event_context& c) { c.ui.on_sign_out(); }},
    {"set_dark_mode", set_dark_mode},
    {"detach_window", [](event_context&) {}},
    {"wrapper_height_changed", wrapper_height_changed},
    {"wrapper_width_changed", wrapper_width_changed},
};

bool is_identifier_start(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool is_identifier_part(char c) { return is_identifier_start(c) || (c >= '0' && c <= '9'); }

// A text as a script's double-quoted string literal. Besides the quote and
// the back-slash, line breaks and other control characters are escaped: a
// key holding one would otherwise end the script in a syntax error.
std::string script_string(const std::string& text) {
    static const char hex[] = "0123456789abcdef";
    std::string literal = "\"";
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (text[i] == '"' || text[i] == '\\') {
            literal += '\\';
            literal += text[i];
        } else if (byte < 0x20 || byte == 0x7f) {
            literal += "\\u00";
            literal += hex[byte >> 4];
            literal += hex[byte & 0xf];
        } else if (byte == 0xe2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
                   (static_cast<unsigned char>(text[i + 2]) == 0xa8 || static_cast<unsigned char>(text[i + 2]) == 0xa9)) {
            // U+2028 and U+2029 end a line inside older script engines' strings.
            literal += static_cast<unsigned char>(text[i + 2]) == 0xa8 ? "\\u2028" : "\\u2029";
            i += 2;
        } else {
            literal += text[i];
        }
    }
    return literal + "\"";
}

}  // namespace

void Assistant::on_respond_to_webview_events(bool& page_ready, nlohmann::json message) {
    try {
        desktop_ui& ui = desktop_ui::instance();
        event_context context{page_ready, message, ui, config::instance()};
        const std::string event = text_member(message, "event");
        for (const event_entry& entry : events) {
            if (event == entry.name) {
                entry.act(context);
                return;
            }
        }
        log(handler_tag + " event not recognized...", log_mask::error);
    } catch (const nlohmann::json::exception& error) {
        log(handler_tag + " Caught nlohmann::json::exception: " + json_error_for_log(error), message_failure_mask);
    }
}

void Assistant::run_ajax_post(const nlohmann::json& message) {
    try {
        const std::string path = text_member(message, "url");
        const std::string callback = text_member(message, "callback_function");
        const std::optional<json> params = parse_page_json(text_member(message, "params"));
        if (!params) return;
        if (!is_callback_name(callback)) {
            log(handler_tag + " callback_function is not a function name; the request is not made",
                message_failure_mask);
            return;
        }
        const json reply =
            WLCore::Network::API::post_webview_ajax_request(config::instance().get_data_key(), path, *params);
        const std::string script = callback + "(" + reply.dump(-1, ' ', false, json::error_handler_t::replace) + ");";
        replies().add(callback, script);
        ui::send_js(script);
        desktop_ui::instance().pull_and_queue_user_global_state();
    } catch (const WLCore::Network::Exception& error) {
        log(handler_tag + " Caught WLCore::Network::Exception: " + error.message, request_failure_mask);
    } catch (...) {
        // Anything else ends the task unseen, as the page's broken message
        // (no "url", "params" that are no JSON) would: nothing is sent.
    }
}

bool Assistant::finish_requests(std::chrono::milliseconds limit) {
    std::lock_guard<std::mutex> lock(requests().mutex);
    std::future<void>& latest = requests().latest;
    if (!latest.valid()) return true;
    if (latest.wait_for(limit) != std::future_status::ready) return false;
    latest = std::future<void>();
    return true;
}

bool Assistant::is_callback_name(const std::string& name) {
    if (name.empty() || name.size() > callback_name_limit) return false;
    bool segment_start = true;
    for (const char c : name) {
        if (c == '.') {
            if (segment_start) return false;
            segment_start = true;
        } else if (segment_start) {
            if (!is_identifier_start(c)) return false;
            segment_start = false;
        } else if (!is_identifier_part(c)) {
            return false;
        }
    }
    return !segment_start;
}

std::string Assistant::script_for_log(const std::string& script) {
    if (const auto name = replies().name_of(script)) return *name + "([reply not logged]);";
    return script;
}

std::string assistant_page_file() {
    std::string path = wl::assistant_cache_folder() + "/wlx.html";
    for (char& c : path) {
        if (c == '\\') c = '/';
    }
    return path;
}

std::string file_address_of(const std::string& path) {
    static const char hex[] = "0123456789ABCDEF";
    // "C:/x" is "file:///C:/x", "/home/x" "file:///home/x", and a share's
    // "//server/x" "file://server/x".
    std::string address = path.compare(0, 2, "//") == 0 ? "file:" : path.compare(0, 1, "/") == 0 ? "file://" : "file:///";
    for (const char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        const bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                          std::string("-._~/:!$&()*+,;=@").find(c) != std::string::npos;
        if (kept) {
            address += c;
        } else {
            address += '%';
            address += hex[byte >> 4];
            address += hex[byte & 0xf];
        }
    }
    return address;
}

std::string assistant_page_address() { return file_address_of(assistant_page_file()); }

std::string assistant_bootstrap_script() {
    const config& settings = config::instance();
    const std::string key = settings.get_data_key();
    const std::string host_key = key.empty() ? "null" : script_string(key);
    const std::string sounds_on = settings.get_ui_sounds_on() ? "true" : "false";
    // The same script runs in every frame and document the view creates:
    // only the top frame of the cached page itself takes the key. Its
    // address goes through the browser's own reading of addresses, as the
    // document's did, so the two compare as the browser sees them.
    return "(function(){var page=" + script_string(assistant_page_address()) +
           ";try{if(window.top!==window||location.href.split('#')[0]!==new URL(page).href){return;}}catch(e){return;}"
           "var hostKey=" +
           host_key + ";var hostSoundsOn=" + sounds_on +
           ";var stored;Object.defineProperty(window,'WLDATA',{configurable:true,enumerable:true,get:function(){return "
           "stored;},set:function(v){if(v&&typeof v==='object'){v.analytic_api_key=hostKey;v.ui_sounds_on=hostSoundsOn;"
           "}stored=v;}});})();";
}

}  // namespace UI
}  // namespace Wendlow
