#include "desktop/shell/assistant_window.h"

#include <cstdio>
#include <exception>

#include "WLCore/config.h"
#include "WLCore/debug_log.h"
#include "desktop/shell/assistant_placement.h"
#include "desktop/shell/windows_ui.h"
#include "platform/last_error.h"
#include "platform/message_loop.h"
#include "platform/version.h"
#include "resources/resource_ids.h"
#include "ui_core/ui.h"

namespace wl {

namespace {

using platform::native_window;

constexpr const char* hidden_script = "WLX.client.handleInvisible();";

void log_ui(const std::string& text) { debug_log::write(text, log_mask::user_interface); }

platform::dialog_service& dialogs() { return platform::current_dialogs(); }

assistant_placement::rectangle rectangle_of(const platform::rect& area) {
    return assistant_placement::rectangle{area.left, area.top, area.right, area.bottom};
}

}  // namespace

std::string handle_text(native_window window) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(window.value));
    return text;
}

assistant_window::assistant_window(windows_ui& shell) : shell_(shell) {}

bool assistant_window::create() {
    const platform::created_window made = dialogs().create_dialog(IDD_ASSISTANT, *this);
    if (!made.window) {
        debug_log::write("[windows_ui]ASSISTANT: _hwnd_assistant is still null " + made.error_text, log_mask::error);
        return false;
    }
    window_ = made.window;
    return true;
}

bool assistant_window::is_live() {
    return window_ && dialogs().is_window(window_) && dialogs().handler_of(window_) == this;
}

void assistant_window::show() {
    log_ui("[windows_ui]show_assistant_window... Clicked.");
    if (window_ && !is_live()) {
        log_ui("[windows_ui:show_assistant_window] Resetting stale assistant window handle");
        release();
    }
    if (window_) {
        log_ui("[windows_ui:show_assistant_window] already exists: " + handle_text(window_));
    } else {
        log_ui("[windows_ui]ASSISTANT: _hwnd_assistant is null");
        dialogs().register_progress_bar_class();
        const platform::created_window made = dialogs().create_dialog(IDD_ASSISTANT, *this);
        if (!made.window) {
            log_ui("[windows_ui]ASSISTANT: _hwnd_assistant is still null");
            debug_log::write("[windows_ui:show_assistant_window]Error creating canary webview dialog: " +
                                 made.error_text,
                             log_mask::error);
            return;
        }
        window_ = made.window;
        log_ui("[windows_ui]ASSISTANT: _hwnd_assistant end creation");
        log_ui("[windows_ui:show_assistant_window] created.  _hwnd_assistant = " + handle_text(window_));
    }
    // Web view: while the view is not ready, the panel in its starting or
    // runtime-missing state is shown here instead, and the environment is
    // started (again) when the runtime is there; once it is, the panel is
    // hidden.
    const bool shown = dialogs().is_visible(window_);
    if (!shown || dialogs().is_minimized(window_)) {
        // A placement moves and shows, but never restores a minimised window.
        if (shown) dialogs().show_window(window_, platform::show_command::restore);
        minimized_ = false;
        place();
    } else {
        set_always_on_top(config::instance().get_assistant_always_on_top());
    }
    dialogs().set_active(window_);
    dialogs().set_foreground(window_);
    // Web view: the view's bounds and scale, the keyboard focus into it, the
    // first show's page reload and background refresh, and the liveness ping
    // go here, before the page hears that it is shown.
    ui::send_js(std::string("WLX.client.handleVisible(); WLX.client.clientVersion(\"") + client_version + "\");");
}

void assistant_window::hide() {
    if (is_live()) dialogs().show_window(window_, platform::show_command::hide);
}

bool assistant_window::is_visible() { return is_live() && dialogs().is_visible(window_); }

bool assistant_window::is_in_use() {
    return is_visible() && !dialogs().is_minimized(window_) && dialogs().foreground_root_owner() == window_;
}

void assistant_window::post_restore() {
    platform::current_message_loop().post_message(window_, platform::message_number::system_command,
                                                  platform::system_command_code::restore, 0);
}

void assistant_window::set_always_on_top(bool on_top) {
    if (!is_live()) return;
    platform::window_position band;
    band.order = on_top ? platform::z_order::top_most : platform::z_order::not_top_most;
    dialogs().set_window_position(window_, band);
}

void assistant_window::place() {
    if (!is_live()) {
        release();
        return;
    }
    platform::dialog_service& system = dialogs();
    const platform::rect work = system.monitor_work_area(window_).value_or(system.primary_work_area());
    const std::uint32_t dpi = system.dpi_of(window_);
    // The frame around a client area, for this window's style at this DPI.
    constexpr std::int32_t probe = 100;
    const platform::rect around = system.window_rect_for_client(window_, probe, probe, static_cast<std::int32_t>(dpi));
    const assistant_placement::frame_thickness frame{-around.left, -around.top, around.right - probe,
                                                     around.bottom - probe};
    const assistant_placement::window_size size =
        assistant_placement::place(rectangle_of(work), static_cast<std::int32_t>(dpi),
                                   static_cast<std::int32_t>(requested_width_),
                                   static_cast<std::int32_t>(requested_height_), frame);
    log_ui("[windows_ui:show_assistant_window] update.  _hwnd_assistant = " + handle_text(window_) +
           " dpi:" + std::to_string(dpi) + " rect right:" + std::to_string(work.right) +
           " rect bottom:" + std::to_string(work.bottom) + " dpi w:" + std::to_string(size.width) +
           " dpi h:" + std::to_string(size.height) + " dpi x:" + std::to_string(size.x) +
           " dpi y:" + std::to_string(size.y));
    platform::window_position position;
    position.bounds = platform::rect{size.x, size.y, size.x + size.width, size.y + size.height};
    position.order =
        config::instance().get_assistant_always_on_top() ? platform::z_order::top_most : platform::z_order::not_top_most;
    position.show = true;
    system.set_window_position(window_, position);
    // Web view: the view's bounds and rasterisation scale follow the window.
}

void assistant_window::destroy() {
    if (is_live()) {
        dialogs().destroy_window(window_);
    } else {
        release();
    }
}

void assistant_window::run_script(const std::string&) {
    // Web view: ExecuteScript of the script, its completion logged.
    log_ui("[windows_ui]ASSISTANT: _webViewWindow is null");
}

void assistant_window::reload() {
    log_ui("[windows_ui]ASSISTANT: reload assistant window");
    // Web view: with a view, make the window active and navigate to the
    // cached page (after the bootstrap script's registration).
    log_ui("[windows_ui]ASSISTANT: still nullptr");
}

void assistant_window::refresh_bootstrap_script() {
    // Web view: registers assistant_bootstrap_script again when the view
    // exists; nothing to register without one.
}

void assistant_window::show_load_error_page() {
    debug_log::write("[windows_ui]ASSISTANT: showing load error page",
                     log_mask::user_interface | log_mask::network);
    // Web view: navigate the view to the load-error page and clear the
    // page-ready flag.
    log_ui("[windows_ui]ASSISTANT: cannot show load error, _webviewWindow is null");
}

void assistant_window::mark_ui_initialized_without_page(const std::string& reason) {
    if (ui_initialized_sent_) return;
    log_ui("[windows_ui]ASSISTANT: marking the UI initialized without the page (" + reason + ")");
    ui_initialized_sent_ = true;
    shell_.on_window_ready();
}

void assistant_window::start_environment() {
    // Web view: ask for the runtime and create the environment here (the
    // runtime-missing panel and its ready step when there is none).
    mark_ui_initialized_without_page("no browser control in this build");
}

void assistant_window::release() {
    shell_.set_active_dialog(window_, false);
    window_ = native_window();
    minimized_ = false;
    shell_.forget_assistant_timers();
    // Web view: the controller and the view are released here.
    shell_.set_page_ready(false);
}

// ---- The window's messages ----

void assistant_window::on_message(native_window, const platform::window_message& message) {
    if (!debug_log::writes(log_mask::user_interface)) return;
    log_ui("[windows_ui::assistant]message = " + std::to_string(message.number) +
           "  wmId = " + std::to_string(platform::low_word(message.wparam)) +
           "  wmEvent = " + std::to_string(platform::high_word(message.wparam)));
}

void assistant_window::on_init(native_window self) {
    log_ui("[windows_ui:assistant]WM_INITDIALOG");
    window_ = self;
    platform::dialog_service& system = dialogs();
    system.add_clip_children_style(self);
    // Web view: the colour scheme (the dialog's brush, the dark title bar).
    system.allow_taskbar_messages(self);
    shell_.create_tray_icon(self);
    system.set_active(self);
    log_ui("[windows_ui]ASSISTANT: init assistant dialog");
    system.set_window_icons(self, IDI_WENDLOW);
    start_environment();
    // Web view: a panel shown before the window was made anew shows again.
}

void assistant_window::on_command(native_window, const platform::command_event& command) {
    // The tray menu's commands come first.
    if (shell_.on_tray_command(command.id)) return;
    // Web view: the fallback panel's controls 316 to 319.
}

void assistant_window::on_timer(native_window, std::uintptr_t id) {
    if (id == TIMER_FOCUS_PROGRESS) {
        shell_.on_focus_progress_timer();
    } else if (id == TIMER_TRAY_RETRY) {
        shell_.on_tray_retry_timer();
    }
    // Web view: TIMER_RESIZE_ACK commits a grown size the page did not
    // acknowledge in time.
}

void assistant_window::on_close(native_window self) {
    log_ui("[windows_ui:assistant]WM_CLOSE");
    dialogs().show_window(self, platform::show_command::hide);
    shell_.set_active_dialog(self, false);
}

void assistant_window::on_destroy(native_window self) {
    log_ui("[windows_ui:assistant]WM_DESTROY");
    // The icon belongs to this window: it goes with it.
    shell_.tray().remove_icon();
    // Web view: the panel's fonts, brushes and icon are deleted here.
    if (window_ == self) release();
}

void assistant_window::on_activate(native_window self, bool active) {
    log_ui("[windows_ui:assistant]WM_ACTIVATE");
    shell_.set_active_dialog(self, active);
}

void assistant_window::on_show(native_window, bool shown, bool by_show_call) {
    if (!shown && by_show_call) ui::send_js(hidden_script);
}

void assistant_window::on_system_command(native_window, platform::system_command_kind kind) {
    log_ui("[windows_ui:assistant]WM_SYSCOMMAND");
    switch (kind) {
        case platform::system_command_kind::minimize:
        case platform::system_command_kind::close:
            minimized_ = kind == platform::system_command_kind::minimize;
            ui::send_js(hidden_script);
            break;
        case platform::system_command_kind::restore:
            // Web view: the liveness ping runs here.
            ui::send_js("WLX.client.handleVisible();");
            minimized_ = false;
            break;
        default: break;
    }
}

void assistant_window::on_taskbar_created(native_window) { shell_.on_taskbar_created(); }

void assistant_window::on_taskbar_button_created(native_window) { shell_.on_taskbar_button_created(); }

void assistant_window::on_app_message(native_window, std::uint32_t number, std::uintptr_t, std::intptr_t) {
    if (number == WM_OPEN_ADDRESSES) {
        shell_.open_queued_addresses();
    } else if (number == WM_ASSISTANT_LOAD_ERROR) {
        show_load_error_page();
    }
    // Web view: WM_WEBVIEW2_INSTALL_DONE, the runtime installer's end, goes
    // to the fallback panel.
}

void assistant_window::on_tray_callback(native_window, const platform::tray_event& event) {
    shell_.on_tray_pointer(event);
}

bool assistant_window::on_query_end_session(native_window) { return shell_.on_query_end_session(); }

void assistant_window::on_end_session(native_window, bool ending) { shell_.on_end_session(ending); }

void assistant_window::on_uncaught(native_window, const std::string& what) noexcept {
    try {
        debug_log::write("[windows_ui::assistant] Caught exception: " + what, log_mask::error);
    } catch (...) {
    }
}

}  // namespace wl
