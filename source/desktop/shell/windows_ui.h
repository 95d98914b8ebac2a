#pragma once
// The windowed shell: the UI logic (wl::desktop_ui) over the platform's
// message loop, dialogs, notification area and shell services. It owns
// every window of the client: the Assistant window (assistant_window.h),
// which is made hidden at start, owns the notification-area icon and
// receives the tray menu's commands and the shell's timers; and the
// troubleshooting dialog (troubleshooting_dialog.h), made on first use.
//
// The class only coordinates; each concern has a source of its own:
//   windows_ui.cpp       start, the message loop, quit, boxes, addresses,
//                        folders, the update offer, the session's end
//   tray_commands.cpp    the icon's pictures, balloons, pointer messages,
//                        taskbar progress, the menu and its commands
//   system_tray.*        the icon itself; tray_menu.* the menu's items;
//   focus_progress.*     the taskbar progress arithmetic
// The window procedures (the two window_handler classes) only dispatch.
//
// Everything runs on the UI thread, except ux_open_url, which the scanning
// thread also calls: from any other thread the address is handed to the UI
// thread (a posted message), so no thread but the UI thread, which pumps
// messages, ever holds a single-threaded COM apartment for it.

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "desktop/shell/assistant_window.h"
#include "desktop/shell/system_tray.h"
#include "desktop/shell/troubleshooting_dialog.h"
#include "desktop/ui/desktop_ui.h"
#include "desktop/ui/launch_uri_mailbox.h"
#include "platform/dialogs.h"
#include "platform/notification_area.h"

namespace wl {

// Private messages and timers of the shell (all timers belong to the
// Assistant window).
constexpr std::uint32_t WM_ASSISTANT_LOAD_ERROR = 0x8064;   // show the load-error page
constexpr std::uint32_t WM_WEBVIEW2_INSTALL_DONE = 0x8065;  // the runtime installer ended
constexpr std::uint32_t WM_OPEN_ADDRESSES = 0x8066;         // addresses other threads asked to open
constexpr std::uint32_t WM_DEBUG_LOG_SENT = 0x8067;         // to the troubleshooting dialog: wParam 1 on success
constexpr std::uintptr_t TIMER_FOCUS_PROGRESS = 1;
constexpr std::uintptr_t TIMER_TRAY_RETRY = 2;
constexpr std::uintptr_t TIMER_RESIZE_ACK = 3;
constexpr std::chrono::milliseconds focus_progress_period{50};
constexpr std::chrono::milliseconds tray_retry_period{4000};

class windows_ui : public desktop_ui {
public:
    windows_ui();
    // Removes the icon; the windows go with the process.
    ~windows_ui() override;

    // Runs on the UI thread after every tick (the program shows what it
    // tracks on its console); nothing by default.
    void show_after_each_tick(std::function<void()> show);

    // ---- The operation table ----
    void send_javascript_to_assistant_webview(const std::string& script) override;
    void refresh_bootstrap_script() override;
    void show_assistant_window() override;
    void show_setup_window() override;
    void hide_assistant_window() override;
    bool is_assistant_visible() override;
    void set_assistant_always_on_top(bool on_top) override;
    void set_assistant_height(std::uint32_t height) override;
    void set_assistant_width(std::uint32_t width) override;
    void set_assistant_dark_mode(bool dark) override;
    void reload_assistant_window() override;
    // Per-monitor DPI awareness, the Assistant window (hidden) with the
    // tray icon. Without a module or the window, run() returns 0 at once.
    void InitInstance() override;
    // The message loop; gives the process's exit code.
    int run() override;
    void before_cache_reset() override {}
    void after_cache_reset() override {}
    void show_message_box(const std::string& text, const std::string& caption) override;
    bool show_confirm_box(const std::string& text, const std::string& caption) override;
    void show_troubleshooting_window() override;
    void quit() override;
    void join_meeting(const std::string&, const std::string&) override {}
    // The picture of the state; a focus session's progress starts with it.
    void set_tray_state(std::int32_t state) override;
    std::int32_t get_tray_state() override { return tray_state_; }
    void ux_display_alert_message(const std::string& text) override;
    void play_alert_sound(const std::string& sound_file) override;
    void set_support_info(const std::string& text) override;
    void open_folder(const std::string& path) override;
    void on_update_check_result(bool newer_version_exists) override;
    bool is_troubleshooting_window_visible() override;
    void on_debug_log_level_changed(std::uint32_t) override {}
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
    bool is_log_errors_checked() override { return help_.log_checked(0); }
    bool is_log_warnings_checked() override { return help_.log_checked(1); }
    bool is_log_scan_checked() override { return help_.log_checked(2); }
    bool is_log_debug_checked() override { return help_.log_checked(3); }
    bool is_log_ctor_dtor_checked() override { return help_.log_checked(4); }
    bool is_log_user_interface_checked() override { return help_.log_checked(5); }
    bool is_log_network_checked() override { return help_.log_checked(6); }
    bool is_log_service_checked() override { return help_.log_checked(7); }
    bool is_log_url_capturing_checked() override { return help_.log_checked(8); }
    bool is_log_user1_checked() override { return help_.log_checked(9); }
    bool is_log_user2_checked() override { return help_.log_checked(10); }
    bool is_log_user3_checked() override { return help_.log_checked(11); }
    bool is_log_user4_checked() override { return help_.log_checked(12); }
    void set_log_errors_checked(bool on) override { help_.set_log_checked(0, on); }
    void set_log_warnings_checked(bool on) override { help_.set_log_checked(1, on); }
    void set_log_scan_checked(bool on) override { help_.set_log_checked(2, on); }
    void set_log_debug_checked(bool on) override { help_.set_log_checked(3, on); }
    void set_log_ctor_dtor_checked(bool on) override { help_.set_log_checked(4, on); }
    void set_log_user_interface_checked(bool on) override { help_.set_log_checked(5, on); }
    void set_log_network_checked(bool on) override { help_.set_log_checked(6, on); }
    void set_log_service_checked(bool on) override { help_.set_log_checked(7, on); }
    void set_log_url_capturing_checked(bool on) override { help_.set_log_checked(8, on); }
    void set_log_user1_checked(bool on) override { help_.set_log_checked(9, on); }
    void set_log_user2_checked(bool on) override { help_.set_log_checked(10, on); }
    void set_log_user3_checked(bool on) override { help_.set_log_checked(11, on); }
    void set_log_user4_checked(bool on) override { help_.set_log_checked(12, on); }

    // ---- What the Assistant window hands on (tray_commands.cpp) ----

    // Its initialisation: the icon, owned by `owner`.
    void create_tray_icon(platform::native_window owner);
    // A pointer event on the icon (WM_TRAY_CALLBACK).
    void on_tray_pointer(const platform::tray_event& event);
    // Shows the Assistant, or hides it when it was in use before the press;
    // restores it when it is minimised.
    void toggle_assistant_from_tray();
    void show_tray_menu();
    // A command of the tray menu; false when `id` is none of its commands.
    bool on_tray_command(std::uint16_t id);
    void on_tray_retry_timer();
    void on_focus_progress_timer();
    void on_taskbar_created();
    void on_taskbar_button_created();
    // The Assistant window is going: its timers and the taskbar button's
    // progress go with it.
    void forget_assistant_timers();

    // ---- The session's end (windows_ui.cpp) ----

    // The user signs out or the system shuts down: yes, after the rows are
    // saved (see on_end_session).
    bool on_query_end_session();
    // The session ends now: the rows are on disk before this returns (the
    // process may be ended as soon as it has), then the loop is asked to end.
    void on_end_session(bool ending);
    // How long the end of a session may take to save (the system gives a
    // program about 5 s before it ends it).
    static constexpr std::chrono::milliseconds session_end_limit{3000};

    // ---- What the Assistant and the troubleshooting windows share ----

    // The dialog that is active now, whose keyboard navigation the loop
    // offers messages to (none: no dialog is active).
    void set_active_dialog(platform::native_window dialog, bool active);
    platform::native_window active_dialog() const { return active_; }
    // Addresses queued by other threads, opened now (WM_OPEN_ADDRESSES).
    void open_queued_addresses();
    // Sends the debug log on the background worker; the troubleshooting
    // dialog hears the result (WM_DEBUG_LOG_SENT).
    void send_debug_log_in_background(platform::native_window reply_to);
    // The page cache refreshed on the background worker; on failure the
    // Assistant window is told to show its load-error page.
    void refresh_assistant_in_background();
    // The first show of the page: when signed in, the page cache refreshed
    // on the background worker (a failure shows the load-error page).
    void first_show_refresh_in_background();

    assistant_window& assistant() { return assistant_; }
    troubleshooting_dialog& troubleshooting() { return help_; }
    windows_system_tray& tray() { return tray_; }
    bool running() const { return running_; }

protected:
    // The five ways of the shell to open an address, each logged; the first
    // that works ends them.
    void shell_open_url(const std::string& address) override;
    // The launch-URI mailbox, read about once a second by the loop: a link
    // another start handed over is carried out here, on the UI thread.
    virtual void read_launch_uri_mailbox_due() { read_launch_uri_mailbox(); }

private:
    void open_address_now(const std::string& address);
    bool is_ui_thread() const { return std::this_thread::get_id() == ui_thread_; }

    std::thread::id ui_thread_;
    std::uintptr_t module_ = 0;
    bool running_ = false;
    platform::native_window active_;
    windows_system_tray tray_;
    assistant_window assistant_;
    troubleshooting_dialog help_;

    // The icon's pointer: whether the Assistant was in use when the pointer
    // last moved over the icon (a press takes the focus away from it).
    bool tray_hover_in_use_ = false;
    bool tray_hover_known_ = false;
    bool tray_button_down_ = false;
    std::uintptr_t tray_retry_timer_ = 0;
    std::int32_t tray_state_ = TRAY_STATE_NORMAL;

    std::unique_ptr<platform::taskbar_progress> taskbar_list_;
    std::uintptr_t progress_timer_ = 0;
    std::int64_t progress_value_ = 0;
    std::int64_t progress_total_ = 0;

    std::mutex addresses_mutex_;
    std::deque<std::string> queued_addresses_;
    bool quit_posted_ = false;
    std::function<void()> after_tick_;
};

}  // namespace wl
