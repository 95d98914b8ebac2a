// The Assistant window's browser control: the runtime, the environment and
// the view, the scripts installed at every document, the navigation to the
// cached page, the page's messages, scripts run in it, the liveness ping,
// the load-error page and the first show's reload.
#include <cstdio>
#include <exception>
#include <utility>

#include "WLCore/config.h"
#include "WLCore/debug_log.h"
#include "WLCore/folders.h"
#include "WLCore/wl_utf8.h"
#include "desktop/shell/assistant_window.h"
#include "desktop/shell/windows_ui.h"
#include "desktop/ui/assistant_bridge.h"
#include "platform/dialogs.h"

namespace wl {

namespace {

using platform::web_view_status;

constexpr std::uint32_t ui_mask = log_mask::user_interface;
constexpr std::uint32_t error_mask = log_mask::error;
constexpr std::uint32_t script_error_mask = log_mask::error | log_mask::user_interface;

void log(const std::string& text, std::uint32_t mask) { debug_log::write(text, mask); }

// A result code as the log lines and the panel show it.
std::string hex_code(std::int32_t code) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(static_cast<std::uint32_t>(code)));
    return text;
}

std::string code_text(const web_view_status& status) { return hex_code(status.code); }

// The page's resize acknowledgement: after a resize it waits two animation
// frames and posts its inner size in device pixels.
constexpr const char* resize_acknowledgement_script =
    "(function(){if(window.__wlResizeAckInstalled){return;}window.__wlResizeAckInstalled=true;var scheduled=false;"
    "function post(){if(!(window.chrome&&window.chrome.webview)){return;}var dpr=window.devicePixelRatio||1;"
    "window.chrome.webview.postMessage({event:'resize_frame_ready',width:Math.round(window.innerWidth*dpr),"
    "height:Math.round(window.innerHeight*dpr)});}window.addEventListener('resize',function(){if(scheduled){return;}"
    "scheduled=true;requestAnimationFrame(function(){requestAnimationFrame(function(){scheduled=false;post();});});});"
    "})();";

constexpr const char* load_error_page =
    "<!DOCTYPE html><html><head><meta charset=\"utf-8\">"
    "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1.0\">"
    "<style>body{text-align:center;color:#444;padding-top:50px;"
    "font-family:-apple-system, BlinkMacSystemFont, 'Segoe UI', sans-serif;}</style></head>"
    "<body><h2>Unable to download Assistant content</h2>"
    "<p>Please check your internet connection and try again.</p></body></html>";

constexpr const char* ping_script = "WLX.client.ping()";
constexpr const char* pong = "\"pong\"";

}  // namespace

std::optional<std::string> assistant_window::check_runtime() {
    const platform::web_view_runtime runtime = platform::current_web_view().installed_runtime();
    if (runtime.available()) {
        log("[windows_ui]WEBVIEW2: runtime available, version " + runtime.version, ui_mask);
        return runtime.version;
    }
    const std::int32_t code =
        runtime.status.succeeded() ? platform::web_view_codes::file_not_found : runtime.status.code;
    log("[windows_ui]WEBVIEW2: runtime not available (hr " + hex_code(code) + ")", error_mask);
    return std::nullopt;
}

void assistant_window::start_environment() {
    if (environment_pending_ || webview_ready_) return;
    if (!check_runtime()) {
        show_runtime_missing_panel(false);
        return;
    }
    environment_pending_ = true;
    const web_view_status started = platform::current_web_view().create_environment(
        data_folder(), [this](web_view_status status, std::unique_ptr<platform::web_view_environment> made) {
            on_environment_created(status, std::move(made));
        });
    if (started.succeeded()) return;
    environment_pending_ = false;
    log("[windows_ui]ASSISTANT: CreateCoreWebView2EnvironmentWithOptions failed synchronously, hr " +
            code_text(started),
        error_mask);
    show_panel(PANEL_START_FAILED, "Error " + code_text(started) + ".", true);
    mark_ui_initialized_without_page("environment creation failed synchronously");
}

void assistant_window::on_environment_created(web_view_status status,
                                              std::unique_ptr<platform::web_view_environment> made) {
    environment_pending_ = false;
    log("[windows_ui]ASSISTANT: CreateCoreWebView2EnvironmentWithOptions", error_mask);
    log("[windows_ui]ASSISTANT: result " + code_text(status), error_mask);
    if (status.succeeded() && made) {
        log("[windows_ui]ASSISTANT: env is not nullptr", error_mask);
        environment_ = std::move(made);
        // The window the view was meant for went meanwhile: the next show
        // makes a window, and with it a view, anew.
        if (!is_live()) return;
        const web_view_status asked = environment_->create_view(
            window_, *this, [this](web_view_status created, std::unique_ptr<platform::web_view> view) {
                on_view_created(created, std::move(view));
            });
        if (asked.succeeded()) return;
        status = asked;
    }
    if (status.succeeded()) status = web_view_status::failure(platform::web_view_codes::unexpected);
    log("[windows_ui]ASSISTANT: environment creation failed, hr " + code_text(status), error_mask);
    show_panel(PANEL_START_FAILED, "Error " + code_text(status) + ".", true);
    mark_ui_initialized_without_page("environment creation failed");
}

void assistant_window::on_view_created(web_view_status status, std::unique_ptr<platform::web_view> made) {
    log("[windows_ui]ASSISTANT: CreateCoreWebView2Controller", error_mask);
    log("[windows_ui]ASSISTANT: result " + code_text(status), error_mask);
    if (!status.succeeded() || !made || !is_live()) {
        log("[windows_ui]ASSISTANT: controller is nullptr", error_mask);
        // Nothing would ever show the page or run the ready step: the panel
        // says the control did not start, and the client starts without it.
        if (status.succeeded()) status = web_view_status::failure(platform::web_view_codes::unexpected);
        if (is_live()) show_panel(PANEL_START_FAILED, "Error " + code_text(status) + ".", true);
        mark_ui_initialized_without_page("controller creation failed");
        return;
    }
    log("[windows_ui]ASSISTANT: controller is not nullptr", error_mask);
    view_ = std::move(made);
    bridge_.emplace(shell_, [this](const resize_acknowledgement& size) { on_resize_acknowledged(size); });
    apply_colour_scheme();
    view_->apply_settings(platform::web_view_settings{});
    set_view_bounds();
    set_view_scale();
    view_->add_script_at_document_creation(resize_acknowledgement_script, nullptr);
    navigate_when_registered_ = true;
    refresh_bootstrap_script();
    webview_ready_ = true;
    // The listener (this window) was given with the view: its web messages
    // and navigations reach on_web_message and on_navigation_completed.
}

void assistant_window::refresh_bootstrap_script() {
    if (!view_) return;
    if (!bootstrap_script_id_.empty()) {
        view_->remove_script_at_document_creation(bootstrap_script_id_);
        bootstrap_script_id_.clear();
    }
    bootstrap_registering_ = true;
    const web_view_status issued = view_->add_script_at_document_creation(
        Wendlow::UI::assistant_bootstrap_script(),
        [this](web_view_status status, const std::string& id) { on_bootstrap_registered(status, id); });
    if (issued.succeeded()) return;
    bootstrap_registering_ = false;
    log("[windows_ui]ASSISTANT: key injection script could not be issued, hr " + code_text(issued), script_error_mask);
    if (navigate_when_registered_) {
        navigate_when_registered_ = false;
        navigate();
    }
}

void assistant_window::on_bootstrap_registered(web_view_status status, const std::string& id) {
    bootstrap_registering_ = false;
    if (status.succeeded() && !id.empty()) {
        bootstrap_script_id_ = id;
        log("[windows_ui]ASSISTANT: key injection script registered", ui_mask);
    } else {
        log("[windows_ui]ASSISTANT: key injection script registration failed, hr " + code_text(status),
            script_error_mask);
    }
    if (navigate_when_registered_) {
        navigate_when_registered_ = false;
        navigate();
    }
}

void assistant_window::navigate() {
    if (!view_) return;
    // The page never loads before its bootstrap script is in place.
    if (bootstrap_registering_) {
        navigate_when_registered_ = true;
        return;
    }
    view_->navigate(bridge_->page_address());
}

void assistant_window::reload() {
    log("[windows_ui]ASSISTANT: reload assistant window", ui_mask);
    if (!view_) {
        log("[windows_ui]ASSISTANT: still nullptr", ui_mask);
        return;
    }
    platform::current_dialogs().set_active(window_);
    navigate();
}

void assistant_window::run_script(const std::string& script) {
    if (!view_) {
        log("[windows_ui]ASSISTANT: _webViewWindow is null", ui_mask);
        return;
    }
    const web_view_status issued =
        view_->execute_script(script, [script](web_view_status status, const std::string& result) {
            if (!status.succeeded()) {
                log("[windows_ui]ASSISTANT: ExecuteScript failed, hr " + code_text(status) +
                        " for: " + Wendlow::UI::Assistant::script_for_log(script),
                    script_error_mask);
            } else {
                log("[windows_ui]ASSISTANT: ExecuteScript result " + (result.empty() ? std::string("null") : result),
                    ui_mask);
            }
        });
    if (!issued.succeeded()) {
        log("[windows_ui]ASSISTANT: ExecuteScript could not be issued, hr " + code_text(issued), script_error_mask);
    }
}

void assistant_window::ping() {
    log("[windows_ui:ping_webview]ASSISTANT", ui_mask);
    if (!view_) {
        log("[windows_ui:ping_webview]ASSISTANT: _webViewWindow is null", ui_mask);
        return;
    }
    if (!shell_.is_page_ready()) return;
    const web_view_status issued =
        view_->execute_script(ping_script, [this](web_view_status status, const std::string& result) {
            log("[windows_ui:ping_webview]ASSISTANT: hr " + code_text(status) + " result " + result, ui_mask);
            if (status.succeeded() && result == pong) return;
            log("[windows_ui:ping_webview]ASSISTANT: ping failed; refreshing the cached assistant", script_error_mask);
            shell_.set_page_ready(false);
            // Downloaded on the background worker: the loop goes on meanwhile;
            // a failure comes back as WM_ASSISTANT_LOAD_ERROR, a success
            // reloads the page through the UI's event queue.
            shell_.refresh_assistant_in_background();
        });
    if (!issued.succeeded()) {
        log("[windows_ui:ping_webview]ASSISTANT: ExecuteScript could not be issued, hr " + code_text(issued),
            script_error_mask);
    }
}

void assistant_window::first_show() {
    first_show_pending_ = false;
    view_->execute_script("location.reload();", nullptr);
    shell_.first_show_refresh_in_background();
}

void assistant_window::show_load_error_page() {
    log("[windows_ui]ASSISTANT: showing load error page", log_mask::user_interface | log_mask::network);
    if (!view_) {
        log("[windows_ui]ASSISTANT: cannot show load error, _webviewWindow is null", ui_mask);
        return;
    }
    // The one document the view may show apart from the page.
    bridge_->expect_document_from_text();
    view_->navigate_to_string(load_error_page);
    shell_.set_page_ready(false);
}

void assistant_window::on_web_message(const platform::web_message& message) {
    if (bridge_) bridge_->on_web_message(message);
}

void assistant_window::on_navigation_starting(platform::navigation_starting& navigation) {
    if (bridge_) {
        bridge_->on_navigation_starting(navigation);
    } else {
        navigation.cancel = true;
    }
}

void assistant_window::on_new_window_requested(platform::new_window_request& request) {
    request.deny = true;
    if (bridge_) bridge_->on_new_window_requested(request);
}

void assistant_window::on_navigation_completed(const platform::navigation_completed&) {
    log("[windows_ui]ASSISTANT: NavigationCompleted", error_mask);
    if (view_) {
        view_->set_visible(false);
        view_->set_visible(true);
    }
    if (!ui_initialized_sent_) {
        ui_initialized_sent_ = true;
        shell_.on_window_ready();
    }
    if (panel_state_ != PANEL_HIDDEN) hide_panel();
    if (view_ && is_in_use()) view_->move_focus();
}

void assistant_window::on_process_failed(platform::web_view_process_failure failure) {
    log("[windows_ui]ASSISTANT: browser process failed (" + std::to_string(static_cast<int>(failure)) + ")",
        error_mask);
}

}  // namespace wl
