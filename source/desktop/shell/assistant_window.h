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
// This is the window without its browser control yet. The web view, its
// page, the liveness ping, the resize protocol and the fallback panel plug
// in at the seams marked "Web view:" below (start_environment, the view's
// part of show, run_script, reload, refresh_bootstrap_script,
// show_load_error_page, the panel's commands and messages, the resize
// timer, the colour scheme); until then the window marks the UI initialised
// without a page once it exists, as the fallback panel does when there is
// no runtime.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/dialogs.h"

namespace wl {

class windows_ui;

class assistant_window : public platform::window_handler {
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
    // The page's size in device-independent pixels (0: the default).
    void set_requested_width(std::uint32_t width) { requested_width_ = width; }
    void set_requested_height(std::uint32_t height) { requested_height_ = height; }
    void set_dark_mode(bool dark) { dark_mode_ = dark; }
    // Into the work area's top-right corner at the requested size, shown.
    void place();
    // Destroys it (quit): its timers, icon and objects go with it.
    void destroy();

    // Web view: the view's side of the UI operations. Without a view they
    // only log, as the full window does while its view is missing.
    void run_script(const std::string& script);
    void reload();
    void refresh_bootstrap_script();
    void show_load_error_page();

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

private:
    // Web view: starts the environment (the window's initialisation, and a
    // show while it is missing). For now it only marks the UI initialised.
    void start_environment();
    // The window went (destroyed, or found stale): nothing of it is kept.
    void release();

    windows_ui& shell_;
    platform::native_window window_;
    bool minimized_ = false;
    bool ui_initialized_sent_ = false;
    bool dark_mode_ = false;
    std::uint32_t requested_width_ = 0;
    std::uint32_t requested_height_ = 0;
};

// A window handle as the log lines show it ("0x" and hex digits).
std::string handle_text(platform::native_window window);

}  // namespace wl
