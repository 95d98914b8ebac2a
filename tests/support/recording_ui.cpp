#include "support/recording_ui.h"

namespace wl {
namespace tests {

namespace {
std::string flag(bool value) { return value ? "true" : "false"; }
}  // namespace

recording_ui::recording_ui() = default;
recording_ui::~recording_ui() = default;

void recording_ui::record(const std::string& operation, std::vector<std::string> arguments) {
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.push_back(recorded_call{operation, std::move(arguments)});
}

std::vector<recorded_call> recording_ui::calls() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return calls_;
}

std::vector<std::string> recording_ui::calls_named(const std::string& operation) const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::string> firsts;
    for (const recorded_call& call : calls_) {
        if (call.operation == operation) {
            firsts.push_back(call.arguments.empty() ? std::string() : call.arguments.front());
        }
    }
    return firsts;
}

std::vector<std::string> recording_ui::scripts() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return scripts_;
}

std::vector<ui_event> recording_ui::popped_events() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return popped_;
}

void recording_ui::clear_records() {
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.clear();
    scripts_.clear();
    popped_.clear();
}

void recording_ui::set_assistant_visible(bool visible) {
    std::lock_guard<std::mutex> lock(mutex_);
    assistant_visible_ = visible;
}
void recording_ui::set_troubleshooting_window_visible(bool visible) {
    std::lock_guard<std::mutex> lock(mutex_);
    troubleshooting_visible_ = visible;
}
void recording_ui::set_confirm_answer(bool ok) {
    std::lock_guard<std::mutex> lock(mutex_);
    confirm_answer_ = ok;
}
void recording_ui::set_open_assistant_on_ready(bool open) {
    std::lock_guard<std::mutex> lock(mutex_);
    open_assistant_on_ready_ = open;
}
void recording_ui::set_window_title_access(const std::string& text) {
    std::lock_guard<std::mutex> lock(mutex_);
    window_title_access_ = text;
}
void recording_ui::set_run_result(int result) {
    std::lock_guard<std::mutex> lock(mutex_);
    run_result_ = result;
}

void recording_ui::event_popped(const ui_event& event) {
    std::lock_guard<std::mutex> lock(mutex_);
    popped_.push_back(event);
}

void recording_ui::send_javascript_to_assistant_webview(const std::string& script) {
    record("send_javascript_to_assistant_webview", {script});
    std::lock_guard<std::mutex> lock(mutex_);
    scripts_.push_back(script);
}
void recording_ui::refresh_bootstrap_script() { record("refresh_bootstrap_script"); }
void recording_ui::show_assistant_window() {
    record("show_assistant_window");
    set_assistant_visible(true);
}
void recording_ui::show_setup_window() { record("show_setup_window"); }
bool recording_ui::should_open_assistant_on_ready() {
    record("should_open_assistant_on_ready");
    std::lock_guard<std::mutex> lock(mutex_);
    return open_assistant_on_ready_;
}
std::string recording_ui::get_window_title_access() {
    record("get_window_title_access");
    std::lock_guard<std::mutex> lock(mutex_);
    return window_title_access_;
}
void recording_ui::hide_assistant_window() {
    record("hide_assistant_window");
    set_assistant_visible(false);
}
bool recording_ui::is_assistant_visible() {
    record("is_assistant_visible");
    std::lock_guard<std::mutex> lock(mutex_);
    return assistant_visible_;
}
void recording_ui::set_assistant_always_on_top(bool on_top) { record("set_assistant_always_on_top", {flag(on_top)}); }
void recording_ui::set_assistant_height(std::uint32_t height) {
    record("set_assistant_height", {std::to_string(height)});
}
void recording_ui::set_assistant_width(std::uint32_t width) { record("set_assistant_width", {std::to_string(width)}); }
void recording_ui::set_assistant_dark_mode(bool dark) { record("set_assistant_dark_mode", {flag(dark)}); }
void recording_ui::reload_assistant_window() { record("reload_assistant_window"); }
void recording_ui::InitInstance() { record("InitInstance"); }
int recording_ui::run() {
    record("run");
    std::lock_guard<std::mutex> lock(mutex_);
    return run_result_;
}
void recording_ui::before_cache_reset() { record("before_cache_reset"); }
void recording_ui::after_cache_reset() { record("after_cache_reset"); }
void recording_ui::ux_open_url(const std::string& address) { record("ux_open_url", {address}); }
void recording_ui::show_message_box(const std::string& text, const std::string& caption) {
    record("show_message_box", {text, caption});
}
bool recording_ui::show_confirm_box(const std::string& text, const std::string& caption) {
    record("show_confirm_box", {text, caption});
    std::lock_guard<std::mutex> lock(mutex_);
    return confirm_answer_;
}
void recording_ui::show_troubleshooting_window() {
    record("show_troubleshooting_window");
    set_troubleshooting_window_visible(true);
}
void recording_ui::quit() { record("quit"); }
void recording_ui::on_signed_out() { record("on_signed_out"); }
void recording_ui::on_signed_in() { record("on_signed_in"); }
void recording_ui::join_meeting(const std::string& expires_at, const std::string& meeting_url) {
    record("join_meeting", {expires_at, meeting_url});
}
void recording_ui::set_tray_state(std::int32_t state) {
    record("set_tray_state", {std::to_string(state)});
    std::lock_guard<std::mutex> lock(mutex_);
    tray_state_ = state;
}
void recording_ui::set_focus_tray_state(const timer_info& info) {
    record("set_focus_tray_state", {info.kind, info.display});
    ui::set_focus_tray_state(info);
}
std::int32_t recording_ui::get_tray_state() {
    record("get_tray_state");
    std::lock_guard<std::mutex> lock(mutex_);
    return tray_state_;
}
void recording_ui::ux_display_alert_message(const std::string& text) { record("ux_display_alert_message", {text}); }
void recording_ui::play_alert_sound(const std::string& sound_file) { record("play_alert_sound", {sound_file}); }
void recording_ui::set_support_info(const std::string& text) { record("set_support_info", {text}); }
void recording_ui::open_folder(const std::string& path) { record("open_folder", {path}); }
void recording_ui::on_update_check_result(bool newer_version_exists) {
    record("on_update_check_result", {flag(newer_version_exists)});
}
bool recording_ui::is_troubleshooting_window_visible() {
    record("is_troubleshooting_window_visible");
    std::lock_guard<std::mutex> lock(mutex_);
    return troubleshooting_visible_;
}
void recording_ui::on_debug_log_level_changed(std::uint32_t level) {
    record("on_debug_log_level_changed", {std::to_string(level)});
}
void recording_ui::set_debug_log_location(const std::string& text) { record("set_debug_log_location", {text}); }
void recording_ui::set_idle_time(std::uint32_t seconds) { record("set_idle_time", {std::to_string(seconds)}); }
void recording_ui::set_os_user(const std::string& text) { record("set_os_user", {text}); }
void recording_ui::set_machine_name(const std::string& text) { record("set_machine_name", {text}); }
void recording_ui::set_app_name(const std::string& text) { record("set_app_name", {text}); }
void recording_ui::set_app_version(const std::string& text) { record("set_app_version", {text}); }
void recording_ui::set_window_title(const std::string& text) { record("set_window_title", {text}); }
void recording_ui::set_extended_info(const std::string& text) { record("set_extended_info", {text}); }
void recording_ui::set_url_source(const std::string& text) { record("set_url_source", {text}); }
void recording_ui::set_ssl_status(const std::string& text) { record("set_ssl_status", {text}); }

bool recording_ui::checked(std::size_t index, const char* operation) {
    record(operation);
    std::lock_guard<std::mutex> lock(mutex_);
    return checks_[index];
}

void recording_ui::set_checked(std::size_t index, const char* operation, bool on) {
    record(operation, {flag(on)});
    std::lock_guard<std::mutex> lock(mutex_);
    checks_[index] = on;
}

}  // namespace tests
}  // namespace wl
