#include "ui_core/headless_ui.h"

#include <chrono>
#include <utility>

#include "WLCore/debug_log.h"
#include "network/api.h"
#include "platform/clock.h"
#include "platform/console.h"

namespace wl {

std::unique_ptr<ui> make_default_ui() { return std::make_unique<headless_ui>(); }

namespace {

constexpr const char* colour_label = "\x1b[1;36m";
constexpr const char* colour_error = "\x1b[1;31m";
constexpr const char* colour_reset = "\x1b[0m";

}  // namespace

headless_ui::headless_ui() = default;
headless_ui::~headless_ui() = default;

void headless_ui::set_tick(tick handler) {
    std::lock_guard<std::mutex> lock(state_mutex_);
    tick_ = std::move(handler);
}

const char* headless_ui::tray_state_name(std::int32_t state) {
    switch (state) {
        case TRAY_STATE_NORMAL: return "normal";
        case TRAY_STATE_NOT_LOGGING: return "not logging";
        case TRAY_STATE_ERROR: return "error";
        case TRAY_STATE_FEED_UPDATED: return "feed updated";
        case TRAY_STATE_FOCUS: return "focus";
        case TRAY_STATE_FOCUS_PROGRESS: return "focus progress";
        case TRAY_STATE_TIMER: return "timer";
        default: return "unknown";
    }
}

void headless_ui::print(const char* label, const std::string& text, bool is_error) {
    const std::string plain = std::string(label) + ": " + text;
    platform::console_service& console = platform::current_console();
    if (console.is_terminal()) {
        console.write_line(std::string(is_error ? colour_error : colour_label) + label + ":" + colour_reset + " " +
                           text);
    } else {
        console.write_line(plain);
    }
    debug_log::write("[headless_ui] " + plain, log_mask::user_interface);
}

void headless_ui::print_status_if_changed() {
    const std::string text = _config.get_status_text();
    const std::uint32_t error = _config.get_status_error();
    {
        std::lock_guard<std::mutex> lock(state_mutex_);
        if (text == printed_status_text_ && error == printed_status_error_) {
            return;
        }
        printed_status_text_ = text;
        printed_status_error_ = error;
    }
    print("Status", text, error != 0);
}

// The page does not exist here: scripts are only logged.
void headless_ui::send_javascript_to_assistant_webview(const std::string& script) {
    debug_log::write("[headless_ui] script: " + script, log_mask::user_interface);
}

void headless_ui::show_assistant_window() {
    if (!assistant_visible_.exchange(true)) {
        print("Assistant", "shown");
    }
}

void headless_ui::show_setup_window() { print("Assistant", "sign-in view"); }

void headless_ui::hide_assistant_window() {
    if (assistant_visible_.exchange(false)) {
        print("Assistant", "hidden");
    }
}

bool headless_ui::is_assistant_visible() { return assistant_visible_.load(); }
void headless_ui::set_assistant_always_on_top(bool on_top) { always_on_top_.store(on_top); }
void headless_ui::set_assistant_height(std::uint32_t height) { height_.store(height); }
void headless_ui::set_assistant_width(std::uint32_t width) { width_.store(width); }
void headless_ui::set_assistant_dark_mode(bool dark) { dark_mode_.store(dark); }
void headless_ui::reload_assistant_window() {
    debug_log::write("[headless_ui] reload of the Assistant page", log_mask::user_interface);
}

void headless_ui::InitInstance() { print_status_if_changed(); }

// Nothing here takes input, so the loop sleeps until the next tick is due
// (or, without a tick, a second at a time until quit()).
int headless_ui::run() {
    using std::chrono::milliseconds;
    constexpr milliseconds tick_interval(250);
    constexpr milliseconds idle_wait(1000);
    platform::clock_service& clock = platform::current_clock();
    auto last_tick = clock.steady_now() - tick_interval;
    while (!quit_requested_.load()) {
        tick handler;
        {
            std::lock_guard<std::mutex> lock(state_mutex_);
            handler = tick_;
        }
        const auto now = clock.steady_now();
        if (!handler) {
            wake_.wait_until(now + idle_wait);
            continue;
        }
        if (now - last_tick < tick_interval) {
            wake_.wait_until(last_tick + tick_interval);
            continue;
        }
        last_tick = now;
        try {
            const int result = handler();
            if (result != 0) {
                return result;
            }
        } catch (const std::exception& error) {
            debug_log::write(std::string("[headless_ui::run] ") + error.what(), log_mask::error);
        }
    }
    return 0;
}

void headless_ui::quit() {
    quit_requested_.store(true);
    wake_.wake();
}

void headless_ui::ux_open_url(const std::string& address) {
    if (!WLCore::Network::API::is_openable_service_address(address)) {
        debug_log::write("[headless_ui::ux_open_url] not an http or https address, not opened: " + address,
                         log_mask::error | log_mask::user_interface);
        return;
    }
    print("Open", address);
}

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
    std::string text = support_info();
    print("Troubleshooting", text.empty() ? std::string("no support text yet") : text);
}

void headless_ui::join_meeting(const std::string& expires_at, const std::string& meeting_url) {
    print("Meeting", meeting_url + " (expires " + expires_at + ")");
}

void headless_ui::set_tray_state(std::int32_t state) {
    const std::int32_t previous = tray_state_.exchange(state);
    if (previous != state) {
        print("Tray", tray_state_name(state), state == TRAY_STATE_ERROR);
    }
    // Every tick sets the tray state: the status line is printed from here.
    print_status_if_changed();
}

std::int32_t headless_ui::get_tray_state() { return tray_state_.load(); }

void headless_ui::ux_display_alert_message(const std::string& text) { print("Alert", text); }

void headless_ui::play_alert_sound(const std::string& sound_file) {
    debug_log::write("[headless_ui] sound: " + sound_file, log_mask::user_interface);
}

void headless_ui::set_support_info(const std::string& text) {
    std::lock_guard<std::mutex> lock(state_mutex_);
    support_info_ = text;
}

std::string headless_ui::support_info() {
    std::lock_guard<std::mutex> lock(state_mutex_);
    return support_info_;
}

void headless_ui::open_folder(const std::string& path) { print("Folder", path); }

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
