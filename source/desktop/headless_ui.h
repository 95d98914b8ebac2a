#pragma once
// The shell of a build without a windowed one: no window, no tray, no
// browser control. It runs the real UI tick (desktop_ui) every 250 ms,
// keeps the state the UI operations expect (tray state, the Assistant's
// visibility and size, the troubleshooting fields and check boxes) and
// prints what a user would see, one line each, to standard output: tray
// state changes with their meaning, the status line when it changes,
// alerts and notices, sounds, meetings, addresses opened, the Assistant
// shown, hidden or refreshed and the offline-time prompt. Colour codes only
// when standard output is a terminal.
//
// The same lines go to the debug log, without what the log must not hold:
// meeting addresses and the queries of addresses. Outside text is printed
// with its control characters as blanks, so no alert can steer a terminal.
//
// Its loop reads the launch-URI mailbox once a second as well
// (read_launch_uri_mailbox), and sleeps on the wait service until the next
// tick or read is due, quit() is called or the system asks the program to
// stop.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "desktop/ui/desktop_ui.h"
#include "platform/wait.h"

namespace wl {

class headless_ui : public desktop_ui {
public:
    headless_ui();
    ~headless_ui() override;

    // Runs on the UI thread after every tick (the program shows what it
    // tracks); nothing by default.
    void show_after_each_tick(std::function<void()> show);

    // The printed name and meaning of a tray state.
    static const char* tray_state_text(std::int32_t state);

    void send_javascript_to_assistant_webview(const std::string& script) override;
    void show_assistant_window() override;
    void show_setup_window() override;
    void hide_assistant_window() override;
    bool is_assistant_visible() override;
    void set_assistant_always_on_top(bool on_top) override;
    void set_assistant_height(std::uint32_t height) override;
    void set_assistant_width(std::uint32_t width) override;
    void set_assistant_dark_mode(bool dark) override;
    void reload_assistant_window() override;
    // Nothing to wait for: the UI is ready at once, without a page.
    void InitInstance() override;
    int run() override;
    void before_cache_reset() override {}
    void after_cache_reset() override {}
    void show_message_box(const std::string& text, const std::string& caption) override;
    bool show_confirm_box(const std::string& text, const std::string& caption) override;
    void show_troubleshooting_window() override;
    void quit() override;
    void join_meeting(const std::string& expires_at, const std::string& meeting_url) override;
    void set_tray_state(std::int32_t state) override;
    std::int32_t get_tray_state() override;
    void ux_display_alert_message(const std::string& text) override;
    void play_alert_sound(const std::string& sound_file) override;
    void set_support_info(const std::string& text) override;
    void open_folder(const std::string& path) override;
    void on_update_check_result(bool newer_version_exists) override;
    bool is_troubleshooting_window_visible() override;
    void on_debug_log_level_changed(std::uint32_t level) override;
    void set_debug_log_location(const std::string& text) override { set_field(0, text); }
    void set_idle_time(std::uint32_t seconds) override { set_field(1, std::to_string(seconds)); }
    void set_os_user(const std::string& text) override { set_field(2, text); }
    void set_machine_name(const std::string& text) override { set_field(3, text); }
    void set_app_name(const std::string& text) override { set_field(4, text); }
    void set_app_version(const std::string& text) override { set_field(5, text); }
    void set_window_title(const std::string& text) override { set_field(6, text); }
    void set_extended_info(const std::string& text) override { set_field(7, text); }
    void set_url_source(const std::string& text) override { set_field(8, text); }
    void set_ssl_status(const std::string& text) override { set_field(9, text); }
    bool is_log_errors_checked() override { return checked(0); }
    bool is_log_warnings_checked() override { return checked(1); }
    bool is_log_scan_checked() override { return checked(2); }
    bool is_log_debug_checked() override { return checked(3); }
    bool is_log_ctor_dtor_checked() override { return checked(4); }
    bool is_log_user_interface_checked() override { return checked(5); }
    bool is_log_network_checked() override { return checked(6); }
    bool is_log_service_checked() override { return checked(7); }
    bool is_log_url_capturing_checked() override { return checked(8); }
    bool is_log_user1_checked() override { return checked(9); }
    bool is_log_user2_checked() override { return checked(10); }
    bool is_log_user3_checked() override { return checked(11); }
    bool is_log_user4_checked() override { return checked(12); }
    void set_log_errors_checked(bool on) override { set_checked(0, on); }
    void set_log_warnings_checked(bool on) override { set_checked(1, on); }
    void set_log_scan_checked(bool on) override { set_checked(2, on); }
    void set_log_debug_checked(bool on) override { set_checked(3, on); }
    void set_log_ctor_dtor_checked(bool on) override { set_checked(4, on); }
    void set_log_user_interface_checked(bool on) override { set_checked(5, on); }
    void set_log_network_checked(bool on) override { set_checked(6, on); }
    void set_log_service_checked(bool on) override { set_checked(7, on); }
    void set_log_url_capturing_checked(bool on) override { set_checked(8, on); }
    void set_log_user1_checked(bool on) override { set_checked(9, on); }
    void set_log_user2_checked(bool on) override { set_checked(10, on); }
    void set_log_user3_checked(bool on) override { set_checked(11, on); }
    void set_log_user4_checked(bool on) override { set_checked(12, on); }

    // The troubleshooting field last set (0 debug-log location ... 9 SSL
    // status, in the order of the setters) and the support text.
    std::string field(std::size_t index);
    std::string support_info();

protected:
    void shell_open_url(const std::string& address) override;

private:
    // One line to standard output (label coloured on a terminal) and, with
    // `logged` in place of the text, to the debug log.
    void print(const char* label, const std::string& text, bool is_error = false);
    void print(const char* label, const std::string& text, const std::string& logged, bool is_error = false);
    // Prints the status line when its text or error flag changed (the empty
    // line of a fresh start is not printed).
    void print_status_if_changed();
    void set_field(std::size_t index, const std::string& text);
    bool checked(std::size_t index);
    void set_checked(std::size_t index, bool on);

    std::mutex state_mutex_;
    std::atomic<std::int32_t> tray_state_{TRAY_STATE_NORMAL};
    std::atomic<bool> assistant_visible_{false};
    std::atomic<bool> always_on_top_{false};
    std::atomic<bool> dark_mode_{false};
    std::atomic<std::uint32_t> height_{0};
    std::atomic<std::uint32_t> width_{0};
    std::atomic<bool> troubleshooting_visible_{false};
    std::atomic<bool> quit_requested_{false};
    std::array<std::string, 10> fields_;
    std::array<bool, 13> checks_{};
    std::string support_info_;
    std::string printed_status_text_;
    std::uint32_t printed_status_error_ = 0;
    std::function<void()> after_tick_;
    platform::wait_signal wake_;
};

}  // namespace wl
