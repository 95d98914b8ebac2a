#pragma once
// The recording UI's code, for every base it records over (recording_ui.cpp
// for the UI core, recording_shell.cpp for the UI logic).

#include "support/recording_ui.h"

namespace wl {
namespace tests {

inline std::string recorded_flag(bool value) { return value ? "true" : "false"; }

template <class Base>
recording_over<Base>::recording_over() = default;
template <class Base>
recording_over<Base>::~recording_over() = default;

template <class Base>
void recording_over<Base>::record(const std::string& operation, std::vector<std::string> arguments) {
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.push_back(recorded_call{operation, std::move(arguments)});
}

template <class Base>
std::vector<recorded_call> recording_over<Base>::calls() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return calls_;
}

template <class Base>
std::vector<std::string> recording_over<Base>::calls_named(const std::string& operation) const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::string> firsts;
    for (const recorded_call& call : calls_) {
        if (call.operation == operation) {
            firsts.push_back(call.arguments.empty() ? std::string() : call.arguments.front());
        }
    }
    return firsts;
}

template <class Base>
std::vector<std::string> recording_over<Base>::scripts() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return scripts_;
}

template <class Base>
std::vector<ui_event> recording_over<Base>::popped_events() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return popped_;
}

template <class Base>
void recording_over<Base>::clear_records() {
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.clear();
    scripts_.clear();
    popped_.clear();
}

template <class Base>
void recording_over<Base>::set_assistant_visible(bool visible) {
    std::lock_guard<std::mutex> lock(mutex_);
    assistant_visible_ = visible;
}
template <class Base>
void recording_over<Base>::set_troubleshooting_window_visible(bool visible) {
    std::lock_guard<std::mutex> lock(mutex_);
    troubleshooting_visible_ = visible;
}
template <class Base>
void recording_over<Base>::set_confirm_answer(bool ok) {
    std::lock_guard<std::mutex> lock(mutex_);
    confirm_answer_ = ok;
}
template <class Base>
void recording_over<Base>::set_open_assistant_on_ready(bool open) {
    std::lock_guard<std::mutex> lock(mutex_);
    open_assistant_on_ready_ = open;
}
template <class Base>
void recording_over<Base>::set_window_title_access(const std::string& text) {
    std::lock_guard<std::mutex> lock(mutex_);
    window_title_access_ = text;
}
template <class Base>
void recording_over<Base>::set_run_result(int result) {
    std::lock_guard<std::mutex> lock(mutex_);
    run_result_ = result;
}

template <class Base>
void recording_over<Base>::event_popped(const ui_event& event) {
    std::lock_guard<std::mutex> lock(mutex_);
    popped_.push_back(event);
}

template <class Base>
void recording_over<Base>::send_javascript_to_assistant_webview(const std::string& script) {
    record("send_javascript_to_assistant_webview", {script});
    std::lock_guard<std::mutex> lock(mutex_);
    scripts_.push_back(script);
}
template <class Base>
void recording_over<Base>::refresh_bootstrap_script() { record("refresh_bootstrap_script"); }
template <class Base>
void recording_over<Base>::show_assistant_window() {
    record("show_assistant_window");
    set_assistant_visible(true);
}
template <class Base>
void recording_over<Base>::show_setup_window() { record("show_setup_window"); }
template <class Base>
bool recording_over<Base>::should_open_assistant_on_ready() {
    record("should_open_assistant_on_ready");
    std::lock_guard<std::mutex> lock(mutex_);
    return open_assistant_on_ready_;
}
template <class Base>
std::string recording_over<Base>::get_window_title_access() {
    record("get_window_title_access");
    std::lock_guard<std::mutex> lock(mutex_);
    return window_title_access_;
}
template <class Base>
void recording_over<Base>::hide_assistant_window() {
    record("hide_assistant_window");
    set_assistant_visible(false);
}
template <class Base>
bool recording_over<Base>::is_assistant_visible() {
    record("is_assistant_visible");
    std::lock_guard<std::mutex> lock(mutex_);
    return assistant_visible_;
}
template <class Base>
void recording_over<Base>::set_assistant_always_on_top(bool on_top) { record("set_assistant_always_on_top", {recorded_flag(on_top)}); }
template <class Base>
void recording_over<Base>::set_assistant_height(std::uint32_t height) {
    record("set_assistant_height", {std::to_string(height)});
}
template <class Base>
void recording_over<Base>::set_assistant_width(std::uint32_t width) { record("set_assistant_width", {std::to_string(width)}); }
template <class Base>
void recording_over<Base>::set_assistant_dark_mode(bool dark) { record("set_assistant_dark_mode", {recorded_flag(dark)}); }
template <class Base>
void recording_over<Base>::reload_assistant_window() { record("reload_assistant_window"); }
template <class Base>
void recording_over<Base>::InitInstance() { record("InitInstance"); }
template <class Base>
int recording_over<Base>::run() {
    record("run");
    std::lock_guard<std::mutex> lock(mutex_);
    return run_result_;
}
template <class Base>
void recording_over<Base>::before_cache_reset() { record("before_cache_reset"); }
template <class Base>
void recording_over<Base>::after_cache_reset() { record("after_cache_reset"); }
template <class Base>
void recording_over<Base>::shell_open_url(const std::string& address) { record("ux_open_url", {address}); }
template <class Base>
void recording_over<Base>::show_message_box(const std::string& text, const std::string& caption) {
    record("show_message_box", {text, caption});
}
template <class Base>
bool recording_over<Base>::show_confirm_box(const std::string& text, const std::string& caption) {
    record("show_confirm_box", {text, caption});
    std::lock_guard<std::mutex> lock(mutex_);
    return confirm_answer_;
}
template <class Base>
void recording_over<Base>::show_troubleshooting_window() {
    record("show_troubleshooting_window");
    set_troubleshooting_window_visible(true);
}
template <class Base>
void recording_over<Base>::quit() { record("quit"); }
template <class Base>
void recording_over<Base>::on_signed_out() { record("on_signed_out"); }
template <class Base>
void recording_over<Base>::on_signed_in() { record("on_signed_in"); }
template <class Base>
void recording_over<Base>::join_meeting(const std::string& expires_at, const std::string& meeting_url) {
    record("join_meeting", {expires_at, meeting_url});
}
template <class Base>
void recording_over<Base>::set_tray_state(std::int32_t state) {
    record("set_tray_state", {std::to_string(state)});
    std::lock_guard<std::mutex> lock(mutex_);
    tray_state_ = state;
}
template <class Base>
void recording_over<Base>::set_focus_tray_state(const timer_info& info) {
    record("set_focus_tray_state", {info.kind, info.display});
    Base::set_focus_tray_state(info);
}
template <class Base>
std::int32_t recording_over<Base>::get_tray_state() {
    record("get_tray_state");
    std::lock_guard<std::mutex> lock(mutex_);
    return tray_state_;
}
template <class Base>
void recording_over<Base>::ux_display_alert_message(const std::string& text) { record("ux_display_alert_message", {text}); }
template <class Base>
void recording_over<Base>::play_alert_sound(const std::string& sound_file) { record("play_alert_sound", {sound_file}); }
template <class Base>
void recording_over<Base>::set_support_info(const std::string& text) { record("set_support_info", {text}); }
template <class Base>
void recording_over<Base>::open_folder(const std::string& path) { record("open_folder", {path}); }
template <class Base>
void recording_over<Base>::on_update_check_result(bool newer_version_exists) {
    record("on_update_check_result", {recorded_flag(newer_version_exists)});
}
template <class Base>
bool recording_over<Base>::is_troubleshooting_window_visible() {
    record("is_troubleshooting_window_visible");
    std::lock_guard<std::mutex> lock(mutex_);
    return troubleshooting_visible_;
}
template <class Base>
void recording_over<Base>::on_debug_log_level_changed(std::uint32_t level) {
    record("on_debug_log_level_changed", {std::to_string(level)});
}
template <class Base>
void recording_over<Base>::set_debug_log_location(const std::string& text) { record("set_debug_log_location", {text}); }
template <class Base>
void recording_over<Base>::set_idle_time(std::uint32_t seconds) { record("set_idle_time", {std::to_string(seconds)}); }
template <class Base>
void recording_over<Base>::set_os_user(const std::string& text) { record("set_os_user", {text}); }
template <class Base>
void recording_over<Base>::set_machine_name(const std::string& text) { record("set_machine_name", {text}); }
template <class Base>
void recording_over<Base>::set_app_name(const std::string& text) { record("set_app_name", {text}); }
template <class Base>
void recording_over<Base>::set_app_version(const std::string& text) { record("set_app_version", {text}); }
template <class Base>
void recording_over<Base>::set_window_title(const std::string& text) { record("set_window_title", {text}); }
template <class Base>
void recording_over<Base>::set_extended_info(const std::string& text) { record("set_extended_info", {text}); }
template <class Base>
void recording_over<Base>::set_url_source(const std::string& text) { record("set_url_source", {text}); }
template <class Base>
void recording_over<Base>::set_ssl_status(const std::string& text) { record("set_ssl_status", {text}); }

template <class Base>
bool recording_over<Base>::checked(std::size_t index, const char* operation) {
    record(operation);
    std::lock_guard<std::mutex> lock(mutex_);
    return checks_[index];
}

template <class Base>
void recording_over<Base>::set_checked(std::size_t index, const char* operation, bool on) {
    record(operation, {recorded_flag(on)});
    std::lock_guard<std::mutex> lock(mutex_);
    checks_[index] = on;
}

}  // namespace tests
}  // namespace wl
