#pragma once
// The UI for tests: a UI whose every platform operation is recorded (name
// and arguments as texts), with the scripts sent to the page and the events
// taken from the queue, and a separate driver interface through which tests
// read them back and set the answers the operations give.
//
// recording_over<Base> records over any UI class: recording_ui over the UI
// core (wl::ui) for the layers below the desktop, and the recording shell
// over the UI logic (recording_shell.h) for the desktop's own tests.
//
//     wl::tests::config_guard settings;            // the UI reads config::instance()
//     wl::tests::installed_ui<wl::tests::recording_ui> ui;   // ui::instance() is it
//     ... code under test ...
//     EXPECT_EQ(ui.calls_named("ux_display_alert_message"), ...);

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "ui_core/ui.h"

namespace wl {
namespace tests {

struct recorded_call {
    std::string operation;
    std::vector<std::string> arguments;

    bool operator==(const recorded_call& other) const {
        return operation == other.operation && arguments == other.arguments;
    }
};

// What tests see of the recording UI and how they steer it.
class recording_ui_driver {
public:
    virtual ~recording_ui_driver() = default;

    // Every platform operation called, in order.
    virtual std::vector<recorded_call> calls() const = 0;
    // The first argument of each call of one operation (empty texts for
    // operations without arguments), in order.
    virtual std::vector<std::string> calls_named(const std::string& operation) const = 0;
    // Scripts run in the Assistant page (send_javascript_to_assistant_webview).
    virtual std::vector<std::string> scripts() const = 0;
    // Events that pop_event took from the queue (never UI_EVENT_NONE).
    virtual std::vector<ui_event> popped_events() const = 0;
    // Forgets the calls, scripts and events recorded so far.
    virtual void clear_records() = 0;

    // Answers of the operations that give one.
    virtual void set_assistant_visible(bool visible) = 0;
    virtual void set_troubleshooting_window_visible(bool visible) = 0;
    virtual void set_confirm_answer(bool ok) = 0;
    virtual void set_open_assistant_on_ready(bool open) = 0;
    virtual void set_window_title_access(const std::string& text) = 0;
    virtual void set_run_result(int result) = 0;
};

template <class Base>
class recording_over : public Base, public recording_ui_driver {
public:
    recording_over();
    ~recording_over() override;

    std::vector<recorded_call> calls() const override;
    std::vector<std::string> calls_named(const std::string& operation) const override;
    std::vector<std::string> scripts() const override;
    std::vector<ui_event> popped_events() const override;
    void clear_records() override;
    void set_assistant_visible(bool visible) override;
    void set_troubleshooting_window_visible(bool visible) override;
    void set_confirm_answer(bool ok) override;
    void set_open_assistant_on_ready(bool open) override;
    void set_window_title_access(const std::string& text) override;
    void set_run_result(int result) override;

    void send_javascript_to_assistant_webview(const std::string& script) override;
    void refresh_bootstrap_script() override;
    void show_assistant_window() override;
    void show_setup_window() override;
    bool should_open_assistant_on_ready() override;
    std::string get_window_title_access() override;
    void hide_assistant_window() override;
    bool is_assistant_visible() override;
    void set_assistant_always_on_top(bool on_top) override;
    void set_assistant_height(std::uint32_t height) override;
    void set_assistant_width(std::uint32_t width) override;
    void set_assistant_dark_mode(bool dark) override;
    void reload_assistant_window() override;
    void InitInstance() override;
    int run() override;
    void before_cache_reset() override;
    void after_cache_reset() override;
    void show_message_box(const std::string& text, const std::string& caption) override;
    bool show_confirm_box(const std::string& text, const std::string& caption) override;
    void show_troubleshooting_window() override;
    void quit() override;
    void on_signed_out() override;
    void on_signed_in() override;
    void join_meeting(const std::string& expires_at, const std::string& meeting_url) override;
    void set_tray_state(std::int32_t state) override;
    void set_focus_tray_state(const timer_info& info) override;
    std::int32_t get_tray_state() override;
    void ux_display_alert_message(const std::string& text) override;
    void play_alert_sound(const std::string& sound_file) override;
    void set_support_info(const std::string& text) override;
    void open_folder(const std::string& path) override;
    void on_update_check_result(bool newer_version_exists) override;
    bool is_troubleshooting_window_visible() override;
    void on_debug_log_level_changed(std::uint32_t level) override;
    void set_debug_log_location(const std::string& text) override;
    void set_idle_time(std::uint32_t seconds) override;
    void set_os_user(const std::string& text) override;
    void set_machine_name(const std::string& text) override;
    void set_app_name(const std::string& text) override;
    void set_app_version(const std::string& text) override;
    void set_window_title(const std::string& text) override;
    void set_extended_info(const std::string& text) override;
    void set_url_source(const std::string& text) override;
    void set_ssl_status(const std::string& text) override;
    bool is_log_errors_checked() override { return checked(0, "is_log_errors_checked"); }
    bool is_log_warnings_checked() override { return checked(1, "is_log_warnings_checked"); }
    bool is_log_scan_checked() override { return checked(2, "is_log_scan_checked"); }
    bool is_log_debug_checked() override { return checked(3, "is_log_debug_checked"); }
    bool is_log_ctor_dtor_checked() override { return checked(4, "is_log_ctor_dtor_checked"); }
    bool is_log_user_interface_checked() override { return checked(5, "is_log_user_interface_checked"); }
    bool is_log_network_checked() override { return checked(6, "is_log_network_checked"); }
    bool is_log_service_checked() override { return checked(7, "is_log_service_checked"); }
    bool is_log_url_capturing_checked() override { return checked(8, "is_log_url_capturing_checked"); }
    bool is_log_user1_checked() override { return checked(9, "is_log_user1_checked"); }
    bool is_log_user2_checked() override { return checked(10, "is_log_user2_checked"); }
    bool is_log_user3_checked() override { return checked(11, "is_log_user3_checked"); }
    bool is_log_user4_checked() override { return checked(12, "is_log_user4_checked"); }
    void set_log_errors_checked(bool on) override { set_checked(0, "set_log_errors_checked", on); }
    void set_log_warnings_checked(bool on) override { set_checked(1, "set_log_warnings_checked", on); }
    void set_log_scan_checked(bool on) override { set_checked(2, "set_log_scan_checked", on); }
    void set_log_debug_checked(bool on) override { set_checked(3, "set_log_debug_checked", on); }
    void set_log_ctor_dtor_checked(bool on) override { set_checked(4, "set_log_ctor_dtor_checked", on); }
    void set_log_user_interface_checked(bool on) override { set_checked(5, "set_log_user_interface_checked", on); }
    void set_log_network_checked(bool on) override { set_checked(6, "set_log_network_checked", on); }
    void set_log_service_checked(bool on) override { set_checked(7, "set_log_service_checked", on); }
    void set_log_url_capturing_checked(bool on) override { set_checked(8, "set_log_url_capturing_checked", on); }
    void set_log_user1_checked(bool on) override { set_checked(9, "set_log_user1_checked", on); }
    void set_log_user2_checked(bool on) override { set_checked(10, "set_log_user2_checked", on); }
    void set_log_user3_checked(bool on) override { set_checked(11, "set_log_user3_checked", on); }
    void set_log_user4_checked(bool on) override { set_checked(12, "set_log_user4_checked", on); }

protected:
    void event_popped(const ui_event& event) override;
    // Recorded as "ux_open_url": what reached the shell.
    void shell_open_url(const std::string& address) override;

private:
    void record(const std::string& operation, std::vector<std::string> arguments = {});
    bool checked(std::size_t index, const char* operation);
    void set_checked(std::size_t index, const char* operation, bool on);

    mutable std::mutex mutex_;
    std::vector<recorded_call> calls_;
    std::vector<std::string> scripts_;
    std::vector<ui_event> popped_;
    std::int32_t tray_state_ = TRAY_STATE_NORMAL;
    bool assistant_visible_ = false;
    bool troubleshooting_visible_ = false;
    bool confirm_answer_ = false;
    bool open_assistant_on_ready_ = false;
    std::string window_title_access_;
    int run_result_ = 0;
    bool checks_[13] = {};
};

// Over the UI core; recording_ui.cpp holds its code.
extern template class recording_over<ui>;
using recording_ui = recording_over<ui>;

// Makes a UI object ui::instance() for one scope.
template <class Ui>
class installed_ui : public Ui {
public:
    template <class... Arguments>
    explicit installed_ui(Arguments&&... arguments) : Ui(std::forward<Arguments>(arguments)...) {
        ui::set_test_instance(this);
    }
    ~installed_ui() override { ui::set_test_instance(nullptr); }
    installed_ui(const installed_ui&) = delete;
    installed_ui& operator=(const installed_ui&) = delete;
};

}  // namespace tests
}  // namespace wl
