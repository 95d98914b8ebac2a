#include "desktop/headless_ui.h"

#include <algorithm>
#include <utility>

#include "WLCore/debug_log.h"
#include "WLCore/redaction.h"
#include "desktop/ui/launch_uri_mailbox.h"
#include "desktop/ui/assistant_bridge.h"
#include "desktop/ui/tick_rhythm.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/stop_requests.h"

namespace wl {

namespace {

constexpr const char* colour_label = "\x1b[1;36m";
constexpr const char* colour_error = "\x1b[1;31m";
constexpr const char* colour_reset = "\x1b[0m";

// Control characters (C0, DEL and the C1 range) as blanks: text from the
// service or another program cannot move the cursor, recolour the terminal
// or set its title.
std::string printable(const std::string& text) {
    std::string shown;
    shown.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7f) {
            shown += ' ';
        } else if (c == 0xc2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(text[i + 1]) <= 0x9f) {
            shown += ' ';
            ++i;
        } else {
            shown += static_cast<char>(c);
        }
    }
    return shown;
}

std::string without_query(const std::string& address) { return address.substr(0, address.find_first_of("?#")); }

// Scripts for the page that tell the user something, and how it reads.
struct page_notice {
    const char* script_start;
    const char* shown;
};
constexpr page_notice page_notices[] = {
    {"WLX.client.openOfflineTimeWindow('", "offline-time prompt: how was the time away since "},
    {"WLX.client.focusSessionCompleted(", "focus session completed"},
    {"WLX.client.openFocusSessionWindow(", "focus-session window opened"},
    {"window.WLX.client.puller(true)", "the feed has news"},
};

}  // namespace

headless_ui::headless_ui() = default;
headless_ui::~headless_ui() = default;

void headless_ui::show_after_each_tick(std::function<void()> show) { after_tick_ = std::move(show); }

const char* headless_ui::tray_state_text(std::int32_t state) {
    switch (state) {
        case TRAY_STATE_NORMAL: return "normal (logging)";
        case TRAY_STATE_NOT_LOGGING: return "not logging (paused, turned off or outside the logging schedule)";
        case TRAY_STATE_ERROR: return "error (see the status line)";
        case TRAY_STATE_FEED_UPDATED: return "feed updated (news in the Assistant)";
        case TRAY_STATE_FOCUS: return "focus (a focus session of another device blocks sites)";
        case TRAY_STATE_FOCUS_PROGRESS: return "focus session running";
        case TRAY_STATE_TIMER: return "timer running";
        default: return "unknown";
    }
}

void headless_ui::print(const char* label, const std::string& text, bool is_error) {
    print(label, text, text, is_error);
}

void headless_ui::print(const char* label, const std::string& text, const std::string& logged, bool is_error) {
    const std::string shown = printable(text);
    platform::console_service& console = platform::current_console();
    if (console.is_terminal()) {
        console.write_line(std::string(is_error ? colour_error : colour_label) + label + ":" + colour_reset + " " +
                           shown);
    } else {
        console.write_line(std::string(label) + ": " + shown);
    }
    if (debug_log::writes(log_mask::user_interface)) {
        debug_log::write("[headless_ui] " + std::string(label) + ": " + printable(logged), log_mask::user_interface);
    }
}

void headless_ui::print_status_if_changed() {
    const std::string text = _config.get_status_text();
    const std::uint32_t error = _config.get_status_error();
    {
        std::lock_guard<std::mutex> lock(state_mutex_);
        if (text == printed_status_text_ && error == printed_status_error_) return;
        printed_status_text_ = text;
        printed_status_error_ = error;
    }
    print("Status", text, error != 0);
}

// The page does not exist here: what a script would show is printed, the
// rest only logged.
void headless_ui::send_javascript_to_assistant_webview(const std::string& script) {
    for (const page_notice& notice : page_notices) {
        const std::string start = notice.script_start;
        if (script.compare(0, start.size(), start) != 0) continue;
        std::string shown = notice.shown;
        if (start.back() == '\'') shown += script.substr(start.size(), script.find('\'', start.size()) - start.size());
        print("Assistant", shown);
        return;
    }
    if (debug_log::writes(log_mask::user_interface)) {
        debug_log::write("[headless_ui] script: " + Wendlow::UI::Assistant::script_for_log(script), log_mask::user_interface);
    }
}

void headless_ui::show_assistant_window() {
    if (!assistant_visible_.exchange(true)) print("Assistant", "shown");
}

void headless_ui::show_setup_window() {
    assistant_visible_.store(true);
    print("Assistant", "sign-in view");
}

void headless_ui::hide_assistant_window() {
    if (assistant_visible_.exchange(false)) print("Assistant", "hidden");
}

bool headless_ui::is_assistant_visible() { return assistant_visible_.load(); }
void headless_ui::set_assistant_always_on_top(bool on_top) { always_on_top_.store(on_top); }
void headless_ui::set_assistant_height(std::uint32_t height) { height_.store(height); }
void headless_ui::set_assistant_width(std::uint32_t width) { width_.store(width); }
void headless_ui::set_assistant_dark_mode(bool dark) { dark_mode_.store(dark); }
void headless_ui::reload_assistant_window() { print("Assistant", "refreshed from the page cache"); }

void headless_ui::InitInstance() { on_window_ready(); }

int headless_ui::run() {
    platform::stop_request_service& stops = platform::current_stop_requests();
    stops.wake_on_request([this] { wake_.wake(); });
    struct forget_wake {
        platform::stop_request_service& stops;
        ~forget_wake() { stops.wake_on_request(nullptr); }
    } forget{stops};

    platform::clock_service& clock = platform::current_clock();
    tick_rhythm rhythm(clock.steady_now());
    tick_rhythm mailbox_reads(clock.steady_now(), launch_uri_mailbox_interval);
    while (!quit_requested_.load() && !stops.requested()) {
        if (rhythm.due(clock.steady_now())) {
            const int result = event_handler();
            if (result != 0) return result;
            print_status_if_changed();
            if (after_tick_) after_tick_();
            continue;
        }
        if (mailbox_reads.due(clock.steady_now())) {
            read_launch_uri_mailbox();
            continue;
        }
        wake_.wait_until(std::min(rhythm.next_due(), mailbox_reads.next_due()));
    }
    return 0;
}

void headless_ui::quit() {
    quit_requested_.store(true);
    wake_.wake();
}

void headless_ui::shell_open_url(const std::string& address) { print("Open", address, without_query(address)); }

void headless_ui::show_message_box(const std::string& text, const std::string& caption) {
    print("Notice", caption.empty() ? text : caption + ": " + text);
}

// Nobody can answer here: the question is shown and refused.
bool headless_ui::show_confirm_box(const std::string& text, const std::string& caption) {
    print("Question", (caption.empty() ? text : caption + ": " + text) + " (answered Cancel)");
    return false;
}

void headless_ui::show_troubleshooting_window() {
    troubleshooting_visible_.store(true);
    const std::string text = support_info();
    print("Troubleshooting", text.empty() ? std::string("no support text yet") : text);
}

// Whoever holds a meeting's address can join it: the log never gets it.
void headless_ui::join_meeting(const std::string& expires_at, const std::string& meeting_url) {
    print("Meeting", meeting_url + " (expires " + expires_at + ")", redacted() + " (expires " + expires_at + ")");
}

void headless_ui::set_tray_state(std::int32_t state) {
    if (tray_state_.exchange(state) != state) print("Tray", tray_state_text(state), state == TRAY_STATE_ERROR);
}

std::int32_t headless_ui::get_tray_state() { return tray_state_.load(); }

// As a balloon does: the alert with its sound, but no sound for the
// unpause notice.
void headless_ui::ux_display_alert_message(const std::string& text) {
    print("Alert", text);
    const std::string sound = alert_sound_for(text);
    if (!sound.empty() && sound != "Unpause.wav") play_alert_sound(sound);
}

void headless_ui::play_alert_sound(const std::string& sound_file) { print("Sound", sound_file); }

void headless_ui::set_support_info(const std::string& text) {
    std::lock_guard<std::mutex> lock(state_mutex_);
    support_info_ = text;
}

std::string headless_ui::support_info() {
    std::lock_guard<std::mutex> lock(state_mutex_);
    return support_info_;
}

void headless_ui::open_folder(const std::string& path) { print("Folder", path); }

// Nobody can accept the offer here, so nothing is installed.
void headless_ui::on_update_check_result(bool newer_version_exists) {
    print("Update", newer_version_exists ? "a newer version is available" : "this is the newest version");
}

bool headless_ui::is_troubleshooting_window_visible() { return troubleshooting_visible_.load(); }

void headless_ui::on_debug_log_level_changed(std::uint32_t level) {
    debug_log::write("[headless_ui] debug-log level " + std::to_string(level), log_mask::user_interface);
}

void headless_ui::set_field(std::size_t index, const std::string& text) {
    std::lock_guard<std::mutex> lock(state_mutex_);
    fields_[index] = text;
}

std::string headless_ui::field(std::size_t index) {
    std::lock_guard<std::mutex> lock(state_mutex_);
    return index < fields_.size() ? fields_[index] : std::string();
}

bool headless_ui::checked(std::size_t index) {
    std::lock_guard<std::mutex> lock(state_mutex_);
    return checks_[index];
}

void headless_ui::set_checked(std::size_t index, bool on) {
    std::lock_guard<std::mutex> lock(state_mutex_);
    checks_[index] = on;
}

}  // namespace wl
