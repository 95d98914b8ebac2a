#include "desktop/shell/windows_ui.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "WLCore/config.h"
#include "WLCore/debug_log.h"
#include "WLCore/redaction.h"
#include "WLCore/windows_system.h"
#include "desktop/ui/assistant_bridge.h"
#include "desktop/ui/shown_text.h"
#include "desktop/ui/tick_rhythm.h"
#include "platform/clock.h"
#include "platform/last_error.h"
#include "platform/message_loop.h"
#include "platform/shell.h"
#include "platform/stop_requests.h"
#include "platform/web_view.h"
#include "resources/resource_ids.h"
#include "tracking/daemon.h"
#include "tracking/pusher.h"

namespace wl {

namespace {

constexpr const char* open_tag = "[windows_ui:ux_open_url]";
// Addresses other threads may have waiting for the UI thread; a flood of
// block pages beyond this is dropped (and logged).
constexpr std::size_t max_queued_addresses = 16;
constexpr std::chrono::milliseconds input_bound{25};
constexpr std::uint64_t mailbox_period_ms = static_cast<std::uint64_t>(launch_uri_mailbox_interval.count());
constexpr std::uint64_t tick_period_ms = static_cast<std::uint64_t>(tick_rhythm::interval.count());

void log_ui(const std::string& text) { debug_log::write(text, log_mask::user_interface); }

}  // namespace

windows_ui::windows_ui() : ui_thread_(std::this_thread::get_id()), assistant_(*this), help_(*this) {}

windows_ui::~windows_ui() { tray_.remove_icon(); }

void windows_ui::show_after_each_tick(std::function<void()> show) { after_tick_ = std::move(show); }

// ---- Start, loop, end ----

void windows_ui::InitInstance() {
    debug_log::write("[windows_ui]Pre GetModuleHandle error: " + GetLastErrorAsString(), log_mask::debug);
    platform::dialog_service& dialogs = platform::current_dialogs();
    module_ = dialogs.program_module();
    if (module_ == 0) {
        debug_log::write("[windows_ui]GetModuleHandle error: " + GetLastErrorAsString() + " hInstance1 = 0",
                         log_mask::error);
        return;
    }
    dialogs.make_process_per_monitor_dpi_aware();
    dialogs.register_progress_bar_class();
    if (!assistant_.create() || !assistant_.is_live()) return;
    log_ui("[windows_ui::InitInstance]ASSISTANT: _hwnd_assistant end creation");
    log_ui("[windows_ui::InitInstance] created.  _hwnd_assistant = " + handle_text(assistant_.window()));
    log_ui("[common_ui]init");
    running_ = true;
}

int windows_ui::run() {
    if (!running_) return 0;
    platform::message_loop_service& loop = platform::current_message_loop();
    platform::clock_service& clock = platform::current_clock();
    platform::stop_request_service& stops = platform::current_stop_requests();
    // A stop asked for from another thread (Ctrl+C, the console closing)
    // wakes the loop through the window's queue.
    const platform::native_window wake_window = assistant_.window();
    stops.wake_on_request([&loop, wake_window] { loop.post_message(wake_window, platform::message_number::null, 0, 0); });
    struct forget_wake {
        platform::stop_request_service& stops;
        ~forget_wake() { stops.wake_on_request(nullptr); }
    } forget{stops};

    // Whoever stops the daemon on this thread (the session's end, the
    // program entry after the loop) keeps answering what is sent to the
    // windows while it waits for the threads.
    if (const std::shared_ptr<daemon> engine = attached_daemon()) {
        engine->answer_while_stopping([] { platform::current_message_loop().answer_sent_messages(); });
    }

    tick_rhythm rhythm(clock.steady_now());
    std::optional<std::uint64_t> last_mailbox_read;
    while (true) {
        if (stops.requested()) {
            debug_log::write("[windows_ui] stop requested (" + stops.reason() + "); leaving the message loop",
                             log_mask::user_interface);
            return 0;
        }
        platform::window_message message;
        while (loop.take_message(message)) {
            if (message.is_quit()) return message.quit_code();
            if (debug_log::writes(log_mask::user_interface)) {
                log_ui("[windows_ui]msg received: " + std::to_string(message.number));
                log_ui("[windows_ui]hwnd_current: " + handle_text(active_));
            }
            // One message's failure is its own: the loop goes on.
            try {
                if (active_ && loop.is_dialog_message(active_, message)) continue;
                loop.translate_and_dispatch(message);
            } catch (...) {
            }
        }
        if (rhythm.due(clock.steady_now())) {
            try {
                const int result = event_handler();
                if (result != 0) return result;
                assistant_.follow_sign_in();
                if (after_tick_) after_tick_();
            } catch (...) {
            }
            // The mailbox is read on the tick that comes about a second
            // after the last read, so the loop wakes only for its ticks.
            const std::uint64_t ticks = loop.tick_count();
            if (!last_mailbox_read || ticks - *last_mailbox_read >= mailbox_period_ms - tick_period_ms / 2) {
                last_mailbox_read = ticks;
                try {
                    read_launch_uri_mailbox_due();
                } catch (...) {
                }
            }
        }
        // A stand-in browser control holds its completions and events for
        // the loop (the system's runtime delivers its own as messages).
        try {
            platform::current_web_view().dispatch_pending();
        } catch (...) {
        }
        loop.wait_for_input(input_bound, rhythm.next_due());
    }
}

void windows_ui::quit() {
    // The window's destruction takes its timers and the icon with it.
    assistant_.destroy();
    if (quit_posted_) return;
    quit_posted_ = true;
    platform::current_message_loop().post_quit(0);
}

bool windows_ui::on_query_end_session() {
    log_ui("[windows_ui::assistant] WM_QUERYENDSESSION");
    return true;
}

void windows_ui::on_end_session(bool ending) {
    if (!ending) {
        log_ui("[windows_ui::assistant] WM_ENDSESSION: the session goes on");
        return;
    }
    debug_log::write("[windows_ui::assistant] WM_ENDSESSION: the session ends; saving", log_mask::always);
    if (const std::shared_ptr<daemon> engine = attached_daemon()) {
        const std::size_t rows = engine->stop_saving_first(session_end_limit);
        debug_log::write("[windows_ui::assistant] WM_ENDSESSION: " + std::to_string(rows) + " rows saved",
                         log_mask::always);
    }
    if (!quit_posted_) {
        quit_posted_ = true;
        platform::current_message_loop().post_quit(0);
    }
}

void windows_ui::set_active_dialog(platform::native_window dialog, bool active) {
    if (active) {
        active_ = dialog;
    } else if (active_ == dialog) {
        active_ = platform::native_window();
    }
}

// ---- Boxes, addresses, folders, the update offer ----

void windows_ui::show_message_box(const std::string& text, const std::string& caption) {
    platform::current_shell().show_message_box(shown_text(text), shown_text(caption));
}

bool windows_ui::show_confirm_box(const std::string& text, const std::string& caption) {
    return platform::current_shell().show_confirm_box(shown_text(text), shown_text(caption));
}

void windows_ui::on_update_check_result(bool newer_version_exists) {
    const char* caption = "Wendlow Update Check";
    if (!newer_version_exists) {
        show_message_box("You are already running the most recent version of Wendlow.", caption);
        return;
    }
    if (show_confirm_box("There is an update of Wendlow available.  Click OK to apply the update and automatically "
                         "restart Wendlow.",
                         caption)) {
        // Downloaded, checked and started on the background worker.
        install_update_in_background();
    }
}

void windows_ui::shell_open_url(const std::string& address) {
    if (is_ui_thread()) {
        open_address_now(address);
        return;
    }
    // Another thread (the scanner's block page): the UI thread opens it, so
    // this thread never enters a single-threaded apartment it would not pump.
    bool queued = false;
    {
        std::lock_guard<std::mutex> lock(addresses_mutex_);
        if (queued_addresses_.size() < max_queued_addresses) {
            queued_addresses_.push_back(address);
            queued = true;
        }
    }
    if (!queued) {
        debug_log::write(std::string(open_tag) + "too many addresses waiting; not opened: " + address_for_log(address),
                         log_mask::error | log_mask::user_interface);
        return;
    }
    if (!platform::current_message_loop().post_message(assistant_.window(), WM_OPEN_ADDRESSES, 0, 0)) {
        // No window to hand it to: opened here; the apartment the shell
        // enters for the call is left again before it returns.
        open_queued_addresses();
    }
}

void windows_ui::open_queued_addresses() {
    std::deque<std::string> waiting;
    {
        std::lock_guard<std::mutex> lock(addresses_mutex_);
        waiting.swap(queued_addresses_);
    }
    for (const std::string& address : waiting) open_address_now(address);
}

void windows_ui::open_address_now(const std::string& address) {
    const platform::open_report report = platform::current_shell().open_address(address);
    const std::uint32_t mask = log_mask::debug | log_mask::warning;
    // Queries carry tokens: the log shows the address without them.
    const std::string logged = address_for_log(address);
    if (report.refused) {
        debug_log::write(std::string(open_tag) + "url = " + logged + "   refused: not a web address", mask);
        return;
    }
    if (report.com_initialized) {
        debug_log::write("[windows_ui:ux_open_url] coinitialize succeeded", mask);
    } else {
        debug_log::write("[windows_ui:ux_open_url] coinitialize failed with hresult: " +
                             std::to_string(report.com_result),
                         mask);
    }
    for (const platform::open_attempt& attempt : report.attempts) {
        if (attempt.succeeded()) {
            debug_log::write(std::string(open_tag) + "url = " + logged + "   success with attempt : " + attempt.name,
                             mask);
            return;
        }
        debug_log::write(std::string(open_tag) + "url = " + logged + "   failed with:", mask);
        debug_log::write("\tShellExecute return = " + std::to_string(attempt.result), mask);
        debug_log::write("\tGetLastErrorAsString() = " + attempt.error_text, mask);
        debug_log::write("\tAttempting: " + attempt.name, mask);
    }
}

void windows_ui::open_folder(const std::string& path) { platform::current_shell().open_folder(path); }

void windows_ui::play_alert_sound(const std::string& sound_file) {
    platform::current_shell().play_sound_file(windows_system::get_exe_dir() + "/wlx/assets/" + sound_file);
}

void windows_ui::send_debug_log_in_background(platform::native_window reply_to) {
    run_in_background([reply_to] {
        const bool sent = pusher::send_debug_log();
        platform::current_message_loop().post_message(reply_to, WM_DEBUG_LOG_SENT, sent ? 1 : 0, 0);
    });
}

void windows_ui::refresh_assistant_in_background() {
    const platform::native_window window = assistant_.window();
    refresh_page_cache_in_background([window](bool cached) {
        log_ui(std::string("[windows_ui::assistant] refresh assistant: ") + (cached ? "1" : "0"));
        // On success the cache queued the page's reload itself.
        if (!cached) platform::current_message_loop().post_message(window, WM_ASSISTANT_LOAD_ERROR, 0, 0);
    });
}

void windows_ui::first_show_refresh_in_background() {
    const std::uint32_t mask = log_mask::user_interface | log_mask::network;
    if (!config::instance().is_authenticated()) {
        debug_log::write("[windows_ui]ASSISTANT: skipping first-show refresh, client not authenticated", mask);
        return;
    }
    const platform::native_window window = assistant_.window();
    refresh_page_cache_in_background([window, mask](bool cached) {
        debug_log::write(cached ? "[windows_ui]ASSISTANT: first-show refresh succeeded"
                                : "[windows_ui]ASSISTANT: first-show refresh failed",
                         mask);
        if (!cached) platform::current_message_loop().post_message(window, WM_ASSISTANT_LOAD_ERROR, 0, 0);
    });
}

// ---- The Assistant ----

void windows_ui::send_javascript_to_assistant_webview(const std::string& script) {
    // A reply of the service to the page's own request is the page's data:
    // logged by its callback's name only.
    if (debug_log::writes(log_mask::user_interface))
        log_ui("[windows_ui:ASSISTANT]send_javascript_to_assistant_webview: " +
               Wendlow::UI::Assistant::script_for_log(script));
    assistant_.run_script(script);
}

void windows_ui::refresh_bootstrap_script() { assistant_.refresh_bootstrap_script(); }
void windows_ui::show_assistant_window() { assistant_.show(); }

void windows_ui::show_setup_window() {
    log_ui("[windows_ui]show_setup_window -> assistant");
    show_assistant_window();
}

void windows_ui::hide_assistant_window() { assistant_.hide(); }
bool windows_ui::is_assistant_visible() { return assistant_.is_visible(); }
void windows_ui::set_assistant_always_on_top(bool on_top) { assistant_.set_always_on_top(on_top); }
void windows_ui::set_assistant_height(std::uint32_t height) { assistant_.set_requested_height(height); }
void windows_ui::set_assistant_width(std::uint32_t width) { assistant_.set_requested_width(width); }
void windows_ui::set_assistant_dark_mode(bool dark) { assistant_.set_dark_mode(dark); }
void windows_ui::reload_assistant_window() { assistant_.reload(); }

// ---- The troubleshooting dialog ----

void windows_ui::show_troubleshooting_window() {
    log_ui("[windows_ui]Help... Clicked, opening Help Info.");
    if (!help_.create_dialog_help()) return;
    help_.update_send_button();
}

bool windows_ui::is_troubleshooting_window_visible() { return help_.is_visible(); }
void windows_ui::set_support_info(const std::string& text) { help_.set_support_info(text); }
void windows_ui::set_debug_log_location(const std::string& text) { help_.set_field(IDC_DEBUG_LOG_LOCATION, text); }
void windows_ui::set_idle_time(std::uint32_t seconds) { help_.set_field(IDC_IDLE_TIME, std::to_string(seconds)); }
void windows_ui::set_os_user(const std::string& text) { help_.set_field(IDC_OS_USER, text); }
void windows_ui::set_machine_name(const std::string& text) { help_.set_field(IDC_MACHINE_NAME, text); }
void windows_ui::set_app_name(const std::string& text) { help_.set_field(IDC_APP_NAME, text); }
void windows_ui::set_app_version(const std::string& text) { help_.set_field(IDC_APP_VERSION, text); }
void windows_ui::set_window_title(const std::string& text) { help_.set_field(IDC_WINDOW_TITLE, text); }
void windows_ui::set_extended_info(const std::string& text) { help_.set_field(IDC_EXTENDED_INFO, text); }
void windows_ui::set_url_source(const std::string& text) { help_.set_field(IDC_URL_SOURCE, text); }
void windows_ui::set_ssl_status(const std::string& text) { help_.set_field(IDC_SSL_STATUS, text); }

}  // namespace wl
