#pragma once
// The Assistant window (dialog 124): the client's main window, made hidden
// at start and kept for the whole run. It is a real top-level window (never
// a message-only one), so the session's end reaches it; it owns the
// notification-area icon, receives the tray menu's commands, the shell's
// timers and the taskbar's registered messages, and is shown in the top-right
// corner of its monitor's work area (assistant_placement.h).
//
// Its window procedure only dispatches: what the tray, the taskbar and the
// session's end need is windows_ui's (tray_commands.cpp, windows_ui.cpp).
//
// Its browser control (the web view service, platform/web_view.h) shows the
// cached Assistant page: the runtime is checked first, the environment and
// the view are made asynchronously, and the page is navigated to only once
// its bootstrap script is registered. The view never leaves the page (the
// bridge's rules, assistant_bridge_window.h). Until the view is ready, when
// the runtime is missing or when the control fails, the fallback panel
// (assistant_panel.h) takes the page's place, and the UI core's ready step
// runs all the same, so nothing waits for a page that never comes.
//
// The sources: assistant_window.cpp (the window, its messages, placement,
// sizes and chrome), assistant_webview.cpp (the browser control, its
// scripts and page), assistant_fallback.cpp (the panel's states, commands
// and the runtime installer).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "WLCore/wl_time.h"
#include "desktop/shell/assistant_panel.h"
#include "desktop/shell/assistant_placement.h"
#include "desktop/ui/assistant_bridge_window.h"
#include "platform/dialogs.h"
#include "platform/web_view.h"

namespace wl {

class windows_ui;

class assistant_window : public platform::window_handler, private platform::web_view_listener {
public:
    explicit assistant_window(windows_ui& shell);

    // Makes dialog 124 (hidden; its initialisation adds the tray icon).
    // False, logged, when the system refuses.
    bool create();
    // The window is live: made, still known to the system, and this
    // handler's.
    bool is_live();
    platform::native_window window() const { return window_; }

    // Shows and activates it: a stale window is made anew; a hidden or
    // minimised one is placed first, a shown one only changes band.
    void show();
    void hide();
    bool is_visible();
    // The user is at it: visible, not minimised, and the window in front
    // is it (or one it owns).
    bool is_in_use();
    // Minimised or closed through its system menu.
    bool minimized() const { return minimized_; }
    // Asks it to restore itself (a posted restore system command).
    void post_restore();
    // In or out of the top-most band, without moving or activating it.
    void set_always_on_top(bool on_top);
    // The page's size in device-independent pixels (below 1 counts as 1);
    // each applies both (the other one, while unset, at its default).
    void set_requested_width(std::uint32_t width);
    void set_requested_height(std::uint32_t height);
    void set_dark_mode(bool dark);
    bool dark_mode() const { return dark_mode_; }
    // Into the work area's top-right corner at the requested size, shown.
    void place();
    // A client size in device-independent pixels: a window that grows waits
    // for the page's acknowledgement (or TIMER_RESIZE_ACK), one that shrinks
    // or has no view changes at once.
    void apply_size(std::int32_t client_width, std::int32_t client_height);
    bool resize_pending() const { return resize_.pending(); }
    // Destroys it (quit): its timers, icon and objects go with it.
    void destroy();

    // The view's side of the UI operations; without a view they only log.
    void run_script(const std::string& script);
    void reload();
    void refresh_bootstrap_script();
    void show_load_error_page();
    bool webview_ready() const { return webview_ready_; }
    bool environment_pending() const { return environment_pending_; }

    // The fallback panel.
    std::int32_t panel_state() const { return panel_state_; }
    // The panel's texts say whether tracking goes on: a sign-in or sign-out
    // while it shows puts the right ones up (the loop asks after each tick).
    void follow_sign_in();
    const std::string& panel_detail() const { return panel_detail_; }
    bool bootstrapper_running() const { return bootstrapper_running_; }

    // The UI core's ready step, once: with the page (its first navigation)
    // or, as now, without it.
    void mark_ui_initialized_without_page(const std::string& reason);
    bool ui_initialized_sent() const { return ui_initialized_sent_; }

    // ---- window_handler ----
    void on_message(platform::native_window self, const platform::window_message& message) override;
    void on_init(platform::native_window self) override;
    void on_command(platform::native_window self, const platform::command_event& command) override;
    void on_timer(platform::native_window self, std::uintptr_t id) override;
    void on_close(platform::native_window self) override;
    void on_destroy(platform::native_window self) override;
    void on_activate(platform::native_window self, bool active) override;
    void on_show(platform::native_window self, bool shown, bool by_show_call) override;
    void on_system_command(platform::native_window self, platform::system_command_kind kind) override;
    void on_taskbar_created(platform::native_window self) override;
    void on_taskbar_button_created(platform::native_window self) override;
    void on_app_message(platform::native_window self, std::uint32_t number, std::uintptr_t wparam,
                        std::intptr_t lparam) override;
    void on_tray_callback(platform::native_window self, const platform::tray_event& event) override;
    bool on_query_end_session(platform::native_window self) override;
    void on_end_session(platform::native_window self, bool ending) override;
    void on_uncaught(platform::native_window self, const std::string& what) noexcept override;
    void on_size(platform::native_window self, platform::size_kind kind, std::int32_t client_width,
                 std::int32_t client_height) override;
    void on_dpi_changed(platform::native_window self, std::uint32_t dpi, const platform::rect* suggested) override;
    std::optional<platform::control_colours> on_control_colour(platform::native_window self,
                                                               std::int32_t control_id) override;
    platform::brush_handle on_dialog_colour(platform::native_window self) override;
    bool on_erase_background(platform::native_window self, platform::painter& paint) override;
    platform::cursor_kind on_set_cursor(platform::native_window self, std::int32_t control_id) override;

private:
    // ---- The browser control (assistant_webview.cpp) ----
    // The installed runtime's version, logged; none when it is unusable.
    std::optional<std::string> check_runtime();
    // Checks the runtime and starts making the environment (nothing while
    // one is being made or the view is ready).
    void start_environment();
    void on_environment_created(platform::web_view_status status, std::unique_ptr<platform::web_view_environment> made);
    void on_view_created(platform::web_view_status status, std::unique_ptr<platform::web_view> made);
    void on_bootstrap_registered(platform::web_view_status status, const std::string& id);
    // To the cached page, once its bootstrap script is in place.
    void navigate();
    void ping();
    // The first show of a ready view: the page reloaded and the cache
    // refreshed in the background.
    void first_show();
    void on_resize_acknowledged(const resize_acknowledgement& size);
    void on_web_message(const platform::web_message& message) override;
    void on_navigation_starting(platform::navigation_starting& navigation) override;
    void on_navigation_completed(const platform::navigation_completed& outcome) override;
    void on_new_window_requested(platform::new_window_request& request) override;
    void on_process_failed(platform::web_view_process_failure failure) override;

    // ---- Sizes and chrome (assistant_window.cpp) ----
    void commit_pending_size(std::int32_t serial);
    void move_to(const assistant_placement::window_size& size);
    void stop_resize_timer();
    void set_view_bounds();
    void set_view_scale();
    void apply_colour_scheme();
    // The size the page asked for (or the defaults), device-independent.
    assistant_placement::client_size page_size() const;
    assistant_placement::frame_thickness frame_at(std::uint32_t dpi);
    assistant_placement::rectangle work_area();

    // ---- The fallback panel (assistant_fallback.cpp) ----
    void show_panel(std::int32_t state, const std::string& detail, bool bring_forward);
    void hide_panel();
    void show_runtime_missing_panel(bool forced);
    void run_runtime_installer();
    void on_install_done(std::uintptr_t how, std::uint32_t code);
    void on_panel_command(const platform::command_event& command);

    // The window went (destroyed, or found stale): nothing of it is kept.
    void release();

    windows_ui& shell_;
    platform::native_window window_;
    bool minimized_ = false;
    bool ui_initialized_sent_ = false;
    bool dark_mode_ = false;
    std::uint32_t requested_width_ = 0;
    std::uint32_t requested_height_ = 0;

    std::unique_ptr<platform::web_view_environment> environment_;
    std::unique_ptr<platform::web_view> view_;
    std::optional<assistant_window_bridge> bridge_;
    bool webview_ready_ = false;
    bool environment_pending_ = false;
    bool first_show_pending_ = true;
    std::string bootstrap_script_id_;
    bool bootstrap_registering_ = false;
    bool navigate_when_registered_ = false;

    assistant_placement::resize_protocol resize_;
    bool resize_timer_armed_ = false;
    platform::brush_handle dialog_brush_;

    assistant_panel panel_;
    std::int32_t panel_state_ = PANEL_HIDDEN;
    std::string panel_detail_;
    bool panel_signed_in_ = false;
    std::optional<time_point> last_runtime_prompt_;
    bool bootstrapper_running_ = false;
};

// A window handle as the log lines show it ("0x" and hex digits).
std::string handle_text(platform::native_window window);

// The top-most band or the ordinary one, as the setting
// assistant_always_on_top says.
platform::z_order band_of_setting();

}  // namespace wl
