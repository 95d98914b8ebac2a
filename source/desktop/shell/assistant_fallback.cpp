// The Assistant window's fallback panel: entering and leaving its states,
// the runtime-missing panel at most once a day on its own, the panel's
// commands, and the WebView2 runtime installer run in the background.
#include <cstdio>

#include "WLCore/config.h"
#include "WLCore/debug_log.h"
#include "desktop/shell/assistant_window.h"
#include "desktop/shell/webview_runtime_installer.h"
#include "desktop/shell/windows_ui.h"
#include "network/web_addresses.h"
#include "platform/dialogs.h"
#include "platform/message_loop.h"
#include "resources/resource_ids.h"

#ifndef WENDLOW_WEBVIEW_RUNTIME_DOWNLOAD_URL
#define WENDLOW_WEBVIEW_RUNTIME_DOWNLOAD_URL "https://developer.microsoft.com/en-us/microsoft-edge/webview2/"
#endif

namespace wl {

namespace {

constexpr std::int32_t panel_width = 460;  // device-independent pixels
constexpr std::int32_t panel_height = 300;
constexpr duration prompt_interval = 86400 * ticks_per_second;

void log(const std::string& text, std::uint32_t mask) { debug_log::write(text, mask); }

platform::dialog_service& dialogs() { return platform::current_dialogs(); }

bool signed_in() { return config::instance().is_authenticated(); }
// The same answer without a log line: asked after every tick.
bool holds_sign_in_keys() {
    const config& settings = config::instance();
    return !settings.get_account_key().empty() && !settings.get_data_key().empty();
}

std::string hex_code(std::uint32_t code) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(code));
    return text;
}

// How the installer thread's end reaches the window (wParam).
constexpr std::uintptr_t installer_not_started = 0;
constexpr std::uintptr_t installer_ran = 1;
constexpr std::uintptr_t installer_refused = 2;

}  // namespace

void assistant_window::show_panel(std::int32_t state, const std::string& detail, bool bring_forward) {
    panel_state_ = state;
    panel_detail_ = detail;
    if (!is_live()) return;
    platform::dialog_service& system = dialogs();
    const bool was_visible = system.is_visible(window_);
    if (view_) view_->set_visible(false);
    panel_signed_in_ = signed_in();
    panel_.update(window_, panel_state_, panel_detail_, dark_mode_, panel_signed_in_);
    // Placing shows the window: the panel always comes on screen.
    if (!was_visible) place();
    apply_size(panel_width, panel_height);
    panel_.lay_out(window_);
    if (bring_forward) {
        platform::window_position shown;
        shown.order = band_of_setting();
        shown.show = true;
        system.set_window_position(window_, shown);
        system.set_active(window_);
        system.set_foreground(window_);
    }
    system.redraw(window_);
}

void assistant_window::follow_sign_in() {
    if (panel_state_ == PANEL_HIDDEN || !is_live()) return;
    const bool now = holds_sign_in_keys();
    if (now == panel_signed_in_) return;
    panel_signed_in_ = now;
    panel_.update(window_, panel_state_, panel_detail_, dark_mode_, now);
    panel_.lay_out(window_);
    dialogs().redraw(window_);
}

void assistant_window::hide_panel() {
    if (panel_state_ == PANEL_HIDDEN) return;
    panel_state_ = PANEL_HIDDEN;
    panel_detail_.clear();
    if (!is_live()) return;
    panel_.hide(window_);
    apply_size(page_size().width, page_size().height);
    if (view_) view_->set_visible(true);
    set_view_bounds();
    dialogs().redraw(window_);
}

void assistant_window::show_runtime_missing_panel(bool forced) {
    const time_point now = current_time();
    if (!forced && last_runtime_prompt_ && now - *last_runtime_prompt_ < prompt_interval) {
        log("[windows_ui]WEBVIEW2: runtime missing; prompt already shown in the last day of this session, not "
            "repeating",
            log_mask::user_interface);
        mark_ui_initialized_without_page("WebView2 runtime unavailable");
        return;
    }
    last_runtime_prompt_ = now;
    std::int32_t state = PANEL_RUNTIME_MISSING_NO_INSTALLER;
    if (bootstrapper_running_) {
        state = PANEL_INSTALLING;
    } else if (webview_runtime_installer::present(webview_runtime_installer::path())) {
        state = PANEL_RUNTIME_MISSING;
    }
    show_panel(state, std::string(), true);
    mark_ui_initialized_without_page("WebView2 runtime unavailable");
}

void assistant_window::run_runtime_installer() {
    if (bootstrapper_running_) return;
    const std::string installer = webview_runtime_installer::path();
    if (!webview_runtime_installer::present(installer)) {
        log("[windows_ui]WEBVIEW2: bootstrapper not found at " + installer, log_mask::error);
        show_panel(PANEL_RUNTIME_MISSING_NO_INSTALLER, std::string(), false);
        return;
    }
    bootstrapper_running_ = true;
    show_panel(PANEL_INSTALLING, std::string(), false);
    // The thread only waits and posts: the window hears how it ended.
    const platform::native_window reply_to = window_;
    webview_runtime_installer::start(installer, [reply_to](const webview_runtime_installer::result& ended) {
        using outcome = webview_runtime_installer::result::outcome;
        std::uintptr_t how = installer_refused;
        std::uint32_t code = 0;
        if (ended.what == outcome::ran) {
            how = installer_ran;
            code = ended.exit_code;
        } else if (ended.what == outcome::not_started) {
            how = installer_not_started;
            code = ended.error_code;
        }
        platform::current_message_loop().post_message(reply_to, WM_WEBVIEW2_INSTALL_DONE, how,
                                                      static_cast<std::intptr_t>(code));
    });
}

void assistant_window::on_install_done(std::uintptr_t how, std::uint32_t code) {
    bootstrapper_running_ = false;
    if (const std::optional<std::string> version = check_runtime()) {
        log("[windows_ui]WEBVIEW2: runtime installed (" + *version + "); opening the assistant",
            log_mask::user_interface);
        if (is_live()) start_environment();
        show();
        return;
    }
    const std::string tail = signed_in() ? " Wendlow is still tracking your time as usual."
                                         : " Wendlow isn't tracking until you sign in; you can do that from your "
                                           "browser now.";
    std::string detail;
    if (how == installer_ran) {
        detail = "Installer code " + hex_code(code) + "." + tail;
        log("[windows_ui]WEBVIEW2: bootstrapper failed with code " + hex_code(code), log_mask::error);
    } else if (how == installer_not_started) {
        detail = "The installer couldn't be started (Windows error " + std::to_string(code) + ")." + tail;
        log("[windows_ui]WEBVIEW2: " + detail, log_mask::error);
    } else {
        // Its signature or signer did not check out: it was never run.
        detail = "The installer beside Wendlow isn't signed by Microsoft, so it wasn't run." + tail;
        log("[windows_ui]WEBVIEW2: " + detail, log_mask::error);
    }
    show_panel(PANEL_INSTALL_FAILED, detail, false);
}

void assistant_window::on_panel_command(const platform::command_event& command) {
    switch (command.id) {
    case IDC_PANEL_DOWNLOAD_LINK:
        if (command.code == platform::notification_code::clicked) shell_.ux_open_url(WENDLOW_WEBVIEW_RUNTIME_DOWNLOAD_URL);
        return;
    case IDC_PANEL_SIGN_IN_LINK:
        if (command.code == platform::notification_code::clicked) shell_.ux_open_url(activation_page_url());
        return;
    case IDC_PANEL_PRIMARY:
        if (panel_state_ == PANEL_RUNTIME_MISSING || panel_state_ == PANEL_INSTALL_FAILED) {
            run_runtime_installer();
        } else if (panel_state_ == PANEL_START_FAILED) {
            show_panel(PANEL_STARTING, std::string(), false);
            start_environment();
        }
        return;
    case IDC_PANEL_SECONDARY:
        log("[windows_ui]ASSISTANT: panel dismissed", log_mask::user_interface);
        dialogs().send_close(window_);
        return;
    default: return;
    }
}

}  // namespace wl
