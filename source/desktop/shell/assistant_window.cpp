#include "desktop/shell/assistant_window.h"

#include <algorithm>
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

platform::colour background_for(bool dark) { return dark ? platform::colour{10, 10, 10} : platform::colour{253, 253, 253}; }


}  // namespace

platform::z_order band_of_setting() {
    return config::instance().get_assistant_always_on_top() ? platform::z_order::top_most
                                                            : platform::z_order::not_top_most;
}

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
    if (!webview_ready_) {
        if (environment_pending_) {
            show_panel(PANEL_STARTING, std::string(), true);
            return;
        }
        if (!check_runtime()) {
            show_runtime_missing_panel(true);
            return;
        }
        log_ui("[windows_ui]ASSISTANT: runtime is available but the environment is not initialized; retrying");
        show_panel(PANEL_STARTING, std::string(), true);
        start_environment();
        return;
    }
    if (panel_state_ != PANEL_HIDDEN) hide_panel();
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
    set_view_bounds();
    set_view_scale();
    if (view_) view_->move_focus();
    if (first_show_pending_) first_show();
    ping();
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
    position.order = band_of_setting();
    position.show = true;
    system.set_window_position(window_, position);
    set_view_bounds();
    set_view_scale();
}

// ---- Sizes and chrome ----

assistant_placement::client_size assistant_window::page_size() const {
    const auto bounded = [](std::uint32_t length) { return static_cast<std::int32_t>(std::min<std::uint32_t>(length, 0x7fffffff)); };
    return assistant_placement::wanted_client_size(bounded(requested_width_), bounded(requested_height_));
}

void assistant_window::set_requested_width(std::uint32_t width) {
    requested_width_ = std::max<std::uint32_t>(1, width);
    apply_size(page_size().width, page_size().height);
}

void assistant_window::set_requested_height(std::uint32_t height) {
    requested_height_ = std::max<std::uint32_t>(1, height);
    apply_size(page_size().width, page_size().height);
}

void assistant_window::set_dark_mode(bool dark) {
    log_ui(std::string("[windows_ui:set_assistant_dark_mode] ") + (dark ? "dark" : "light"));
    dark_mode_ = dark;
    apply_colour_scheme();
    // A panel on screen takes the new scheme too.
    if (panel_state_ != PANEL_HIDDEN && is_live()) {
        panel_.update(window_, panel_state_, panel_detail_, dark_mode_, config::instance().is_authenticated());
        dialogs().redraw(window_);
    }
}

assistant_placement::frame_thickness assistant_window::frame_at(std::uint32_t dpi) {
    // The frame around a client area, for this window's style at this DPI.
    constexpr std::int32_t probe = 100;
    const platform::rect around = dialogs().window_rect_for_client(window_, probe, probe, dpi);
    return assistant_placement::frame_thickness{-around.left, -around.top, around.right - probe, around.bottom - probe};
}

assistant_placement::rectangle assistant_window::work_area() {
    platform::dialog_service& system = dialogs();
    return rectangle_of(system.monitor_work_area(window_).value_or(system.primary_work_area()));
}

void assistant_window::apply_size(std::int32_t client_width, std::int32_t client_height) {
    if (window_ && !is_live()) release();
    if (!window_) return;
    platform::dialog_service& system = dialogs();
    const std::uint32_t dpi = system.dpi_of(window_);
    const assistant_placement::sizing sized =
        assistant_placement::apply_size(client_width, client_height, static_cast<std::int32_t>(dpi), work_area(),
                                        rectangle_of(system.window_rect(window_)), frame_at(dpi));
    stop_resize_timer();
    if (!resize_.begin(sized, view_ != nullptr)) {
        move_to(sized.size);
        return;
    }
    // The page lays itself out at the larger size inside the old frame; the
    // frame follows once the page says it has (or the timer runs out).
    view_->set_bounds(platform::web_view_bounds{0, 0, sized.size.client_width, sized.size.client_height});
    if (platform::current_message_loop().set_timer(window_, TIMER_RESIZE_ACK, assistant_placement::acknowledgement_timeout)) {
        resize_timer_armed_ = true;
    } else {
        log_ui("[windows_ui:apply_assistant_window_size] could not arm resize fallback timer, committing immediately");
        commit_pending_size(resize_.serial());
    }
}

void assistant_window::commit_pending_size(std::int32_t serial) {
    const std::optional<assistant_placement::window_size> size = resize_.commit(serial);
    if (!size) return;
    stop_resize_timer();
    move_to(*size);
}

void assistant_window::move_to(const assistant_placement::window_size& size) {
    platform::window_position position;
    position.bounds = platform::rect{size.x, size.y, size.x + size.width, size.y + size.height};
    dialogs().set_window_position(window_, position);
    set_view_bounds();
    if (view_) view_->notify_parent_window_moved();
}

void assistant_window::stop_resize_timer() {
    if (!resize_timer_armed_) return;
    resize_timer_armed_ = false;
    if (window_) platform::current_message_loop().kill_timer(window_, TIMER_RESIZE_ACK);
}

void assistant_window::on_resize_acknowledged(const resize_acknowledgement& size) {
    // Too late, for an older request or too far off: the timer commits.
    const std::optional<assistant_placement::window_size> acknowledged = resize_.acknowledge(size.width, size.height);
    if (!acknowledged) return;
    stop_resize_timer();
    move_to(*acknowledged);
}

void assistant_window::set_view_bounds() {
    if (!view_ || !window_) return;
    const platform::rect client = dialogs().client_rect(window_);
    view_->set_bounds(platform::web_view_bounds{client.left, client.top, client.right, client.bottom});
}

void assistant_window::set_view_scale() {
    if (!view_ || !is_live()) return;
    view_->set_detects_monitor_scale_changes(false);
    view_->set_rasterization_scale(static_cast<double>(dialogs().dpi_of(window_)) / 96.0);
}

void assistant_window::apply_colour_scheme() {
    platform::dialog_service& system = dialogs();
    const platform::colour background = background_for(dark_mode_);
    const platform::brush_handle brush = system.create_solid_brush(background);
    if (dialog_brush_) system.delete_brush(dialog_brush_);
    dialog_brush_ = brush;
    if (view_) view_->set_default_background(platform::web_view_colour{background.red, background.green, background.blue, 255});
    if (window_ && system.is_window(window_)) {
        system.set_dark_title_bar(window_, dark_mode_);
        system.redraw(window_);
    }
}

void assistant_window::destroy() {
    if (is_live()) {
        dialogs().destroy_window(window_);
    } else {
        release();
    }
}

void assistant_window::mark_ui_initialized_without_page(const std::string& reason) {
    if (ui_initialized_sent_) return;
    log_ui("[windows_ui]ASSISTANT: marking the UI initialized without the page (" + reason + ")");
    ui_initialized_sent_ = true;
    shell_.on_window_ready();
}

void assistant_window::release() {
    shell_.set_active_dialog(window_, false);
    window_ = native_window();
    minimized_ = false;
    webview_ready_ = false;
    environment_pending_ = false;
    shell_.forget_assistant_timers();
    resize_timer_armed_ = false;
    resize_.cancel();
    bootstrap_script_id_.clear();
    bootstrap_registering_ = false;
    navigate_when_registered_ = false;
    // The view goes before the environment it came from.
    view_.reset();
    environment_.reset();
    bridge_.reset();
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
    apply_colour_scheme();
    system.allow_taskbar_messages(self);
    shell_.create_tray_icon(self);
    system.set_active(self);
    log_ui("[windows_ui]ASSISTANT: init assistant dialog");
    system.set_window_icons(self, IDI_WENDLOW);
    start_environment();
    // A panel the window showed before it was made anew shows again.
    if (panel_state_ != PANEL_HIDDEN) show_panel(panel_state_, panel_detail_, false);
}

void assistant_window::on_command(native_window, const platform::command_event& command) {
    // The tray menu's commands come first.
    if (shell_.on_tray_command(command.id)) return;
    on_panel_command(command);
}

void assistant_window::on_timer(native_window, std::uintptr_t id) {
    if (id == TIMER_FOCUS_PROGRESS) {
        shell_.on_focus_progress_timer();
    } else if (id == TIMER_TRAY_RETRY) {
        shell_.on_tray_retry_timer();
    } else if (id == TIMER_RESIZE_ACK && resize_timer_armed_) {
        log_ui("[windows_ui:assistant] resize ack timed out, committing pending size");
        commit_pending_size(resize_.serial());
    }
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
    stop_resize_timer();
    resize_.cancel();
    panel_.release();
    if (dialog_brush_) dialogs().delete_brush(dialog_brush_);
    dialog_brush_ = platform::brush_handle();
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
            ping();
            ui::send_js("WLX.client.handleVisible();");
            minimized_ = false;
            break;
        default: break;
    }
}

void assistant_window::on_taskbar_created(native_window) { shell_.on_taskbar_created(); }

void assistant_window::on_taskbar_button_created(native_window) { shell_.on_taskbar_button_created(); }

void assistant_window::on_app_message(native_window, std::uint32_t number, std::uintptr_t wparam, std::intptr_t lparam) {
    if (number == WM_OPEN_ADDRESSES) {
        shell_.open_queued_addresses();
    } else if (number == WM_ASSISTANT_LOAD_ERROR) {
        show_load_error_page();
    } else if (number == WM_WEBVIEW2_INSTALL_DONE) {
        on_install_done(wparam, static_cast<std::uint32_t>(lparam));
    }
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

void assistant_window::on_size(native_window self, platform::size_kind, std::int32_t, std::int32_t) {
    if (panel_state_ != PANEL_HIDDEN) panel_.lay_out(self);
}

void assistant_window::on_dpi_changed(native_window self, std::uint32_t, const platform::rect* suggested) {
    log_ui("[windows_ui:assistant]WM_DPICHANGED");
    if (suggested) {
        platform::window_position position;
        position.bounds = *suggested;
        dialogs().set_window_position(self, position);
        set_view_bounds();
        set_view_scale();
    } else {
        place();
    }
    // The panel's fonts and icon are made for the new DPI.
    if (panel_state_ != PANEL_HIDDEN && is_live()) {
        panel_.update(self, panel_state_, panel_detail_, dark_mode_, config::instance().is_authenticated());
    }
}

std::optional<platform::control_colours> assistant_window::on_control_colour(native_window, std::int32_t control_id) {
    if (panel_state_ == PANEL_HIDDEN) return std::nullopt;
    return panel_.control_colour(control_id);
}

platform::brush_handle assistant_window::on_dialog_colour(native_window) { return dialog_brush_; }

bool assistant_window::on_erase_background(native_window self, platform::painter& paint) {
    if (panel_state_ == PANEL_HIDDEN) return false;
    return panel_.paint_background(self, paint);
}

platform::cursor_kind assistant_window::on_set_cursor(native_window, std::int32_t control_id) {
    if (panel_state_ == PANEL_HIDDEN) return platform::cursor_kind::standard;
    return assistant_panel::cursor_over(control_id);
}

}  // namespace wl
