#pragma once
// The common UI core: what every thread uses to reach the UI thread. The UI
// event queue and the alert queue are the only ways other threads hand work
// to the UI (the one direct call is ux_open_url); scripts for the Assistant
// page travel as events too. Everything that needs a window, a balloon, a
// sound or the embedded browser is a virtual operation that the platform's
// UI class supplies. The UI tick, the user's actions and the troubleshooting
// data are wl::desktop_ui's (desktop/ui), derived from this class; every
// platform's shell derives from that.

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "WLCore/config.h"
#include "WLCore/noncopyable.h"
#include "WLCore/wl_time.h"
#include "network/api.h"

namespace wl {

// What the UI thread does with a queued event.
enum ui_event_kind : std::int32_t {
    UI_EVENT_FEED_UPDATED = 0,
    UI_EVENT_SHOW_ASSISTANT = 1,
    UI_EVENT_OPEN_FOCUS_SESSION = 2,
    UI_EVENT_OPEN_TIMER = 3,
    UI_EVENT_REFRESH_ASSISTANT = 4,
    UI_EVENT_ALERT = 5,    // url, alert
    UI_EVENT_MEETING = 6,  // meeting, alert
    UI_EVENT_UGS = 7,      // ugs
    UI_EVENT_SEND_JS = 8,  // script
    UI_EVENT_NONE = 9,     // what pop_event gives for an empty queue; never queued
};

// One request for the UI thread, copied in and out of the queue by value. A
// producer fills only the fields its kind carries.
struct ui_event {
    std::int32_t kind = UI_EVENT_NONE;
    std::string url;
    std::string alert;
    std::optional<std::string> script;
    std::optional<WLCore::Network::API::UserGlobalState> ugs;
    std::optional<WLCore::Network::API::MeetingInfo> meeting;
};

// The notification-area icon's states.
enum tray_state : std::int32_t {
    TRAY_STATE_NORMAL = 0,
    TRAY_STATE_NOT_LOGGING = 1,
    TRAY_STATE_ERROR = 2,
    TRAY_STATE_FEED_UPDATED = 3,
    TRAY_STATE_FOCUS = 4,
    TRAY_STATE_FOCUS_PROGRESS = 5,
    TRAY_STATE_TIMER = 6,
};

// The running focus session or timer as the UI shows it.
struct timer_info {
    bool is_timer = false;
    std::string kind;     // "timer" or "focus_session"
    std::string display;  // "HH:MM:SS"
    std::int64_t seconds_remaining = 0;
    std::int64_t seconds_elapsed = 0;
    double fraction = 0;
};

class ui : public noncopyable {
public:
    // Both queues keep at most this many entries; a new one drops the oldest.
    static constexpr std::size_t max_queued = 6;

    // The process's one UI object. The first call creates it with the
    // factory the program entry installed and runs its InitInstance; only
    // then do other threads see it (a call from another thread meanwhile
    // waits for it). Later calls only return it. Without a factory there is
    // no UI to make: std::logic_error, so that code that runs before the
    // program made its UI (or a test that installed none) fails loudly.
    static ui& instance();
    using factory = std::function<std::unique_ptr<ui>()>;
    // Set by the program entry before the first instance() call.
    static void set_factory(factory make);

#if defined(WENDLOW_TEST_SEAMS)
    // Makes instance() give `replacement` (nullptr: the process's own again).
    // InitInstance is not run for a test instance.
    static void set_test_instance(ui* replacement);
#endif

    virtual ~ui();

    // Any thread. Appends the event (dropping the oldest when 6 wait).
    void queue_event(const ui_event& event);
    // UI thread. The oldest event, or one of kind UI_EVENT_NONE.
    ui_event pop_event();
    // Any thread. Appends an alert text (dropping the oldest when 6 wait).
    void queue_alert_message(const std::string& text);
    // UI thread. The oldest alert text, or nothing.
    std::optional<std::string> pop_alert_message();
    // Any thread. Queues the script for the Assistant page on instance().
    static void send_js(const std::string& script);
    // Any thread. Tells the Assistant page whether Strict Focus is on (the
    // settings object's strict_focus).
    static void send_strict_focus_state();
    // UI thread, once: the Assistant window is ready (with or without its
    // page). Marks the UI initialised, records the version launched, and
    // shows the Assistant when asked to or when not signed in.
    void on_window_ready();

    bool is_initialized() const { return _initialized; }
    bool is_page_ready() const { return _page_ready; }
    void set_page_ready(bool ready) { _page_ready = ready; }
    std::size_t queued_event_count();
    std::size_t queued_alert_count();

    // ---- The platform's operations, in slot order. ----
    virtual void send_javascript_to_assistant_webview(const std::string& script) = 0;
    virtual void refresh_bootstrap_script() {}
    virtual void show_assistant_window() = 0;
    virtual void show_setup_window() = 0;
    virtual bool should_open_assistant_on_ready() { return false; }
    virtual std::string get_window_title_access() { return std::string(); }
    virtual void hide_assistant_window() = 0;
    virtual bool is_assistant_visible() = 0;
    virtual void set_assistant_always_on_top(bool on_top) = 0;
    virtual void set_assistant_height(std::uint32_t height) = 0;
    virtual void set_assistant_width(std::uint32_t width) = 0;
    virtual void set_assistant_dark_mode(bool) {}
    virtual void reload_assistant_window() = 0;
    virtual void InitInstance() = 0;
    virtual int run() = 0;
    virtual void before_cache_reset() = 0;
    virtual void after_cache_reset() = 0;
    // Opens an address in the user's browser; any thread (the scanner's
    // block page of an application too). Only an absolute http or https
    // address (WLCore::Network::API::is_openable_service_address) reaches
    // the platform's shell_open_url; anything else is logged and dropped, so
    // no shell can open a file, a program or another scheme for the service.
    void ux_open_url(const std::string& address);
    virtual void show_message_box(const std::string&, const std::string&) {}
    virtual bool show_confirm_box(const std::string&, const std::string&) { return false; }
    virtual void show_troubleshooting_window() = 0;
    virtual void quit() = 0;
    virtual void on_signed_out() {}
    virtual void on_signed_in() {}
    virtual void join_meeting(const std::string& expires_at, const std::string& meeting_url) = 0;
    virtual void set_tray_state(std::int32_t state) = 0;
    virtual void set_focus_tray_state(const timer_info& info) {
        set_tray_state(info.is_timer ? TRAY_STATE_TIMER : TRAY_STATE_FOCUS_PROGRESS);
    }
    virtual std::int32_t get_tray_state() = 0;
    virtual void ux_display_alert_message(const std::string& text) = 0;
    virtual void play_alert_sound(const std::string& sound_file) = 0;
    virtual void set_support_info(const std::string& text) = 0;
    virtual void open_folder(const std::string& path) = 0;
    virtual void on_update_check_result(bool newer_version_exists) = 0;
    virtual bool is_troubleshooting_window_visible() = 0;
    virtual void on_debug_log_level_changed(std::uint32_t level) = 0;
    // The troubleshooting window's ten fields.
    virtual void set_debug_log_location(const std::string& text) = 0;
    virtual void set_idle_time(std::uint32_t seconds) = 0;
    virtual void set_os_user(const std::string& text) = 0;
    virtual void set_machine_name(const std::string& text) = 0;
    virtual void set_app_name(const std::string& text) = 0;
    virtual void set_app_version(const std::string& text) = 0;
    virtual void set_window_title(const std::string& text) = 0;
    virtual void set_extended_info(const std::string& text) = 0;
    virtual void set_url_source(const std::string& text) = 0;
    virtual void set_ssl_status(const std::string& text) = 0;
    // The troubleshooting window's debug-log category check boxes.
    virtual bool is_log_errors_checked() = 0;
    virtual bool is_log_warnings_checked() = 0;
    virtual bool is_log_scan_checked() = 0;
    virtual bool is_log_debug_checked() = 0;
    virtual bool is_log_ctor_dtor_checked() = 0;
    virtual bool is_log_user_interface_checked() = 0;
    virtual bool is_log_network_checked() = 0;
    virtual bool is_log_service_checked() = 0;
    virtual bool is_log_url_capturing_checked() = 0;
    virtual bool is_log_user1_checked() = 0;
    virtual bool is_log_user2_checked() = 0;
    virtual bool is_log_user3_checked() = 0;
    virtual bool is_log_user4_checked() = 0;
    virtual void set_log_errors_checked(bool checked) = 0;
    virtual void set_log_warnings_checked(bool checked) = 0;
    virtual void set_log_scan_checked(bool checked) = 0;
    virtual void set_log_debug_checked(bool checked) = 0;
    virtual void set_log_ctor_dtor_checked(bool checked) = 0;
    virtual void set_log_user_interface_checked(bool checked) = 0;
    virtual void set_log_network_checked(bool checked) = 0;
    virtual void set_log_service_checked(bool checked) = 0;
    virtual void set_log_url_capturing_checked(bool checked) = 0;
    virtual void set_log_user1_checked(bool checked) = 0;
    virtual void set_log_user2_checked(bool checked) = 0;
    virtual void set_log_user3_checked(bool checked) = 0;
    virtual void set_log_user4_checked(bool checked) = 0;

protected:
    ui();

    // The platform's half of ux_open_url, given only addresses that passed
    // its check. Also called from the scanning thread.
    virtual void shell_open_url(const std::string& address) = 0;

    // Called by pop_event with each event it takes out of the queue (not
    // for the UI_EVENT_NONE of an empty queue), on the UI thread.
    virtual void event_popped(const ui_event&) {}

    // The UI's own state; all but the queues and the atomics belong to the
    // UI thread.
    bool _page_ready = false;
    config& _config;
    bool _initialized = false;
    std::mutex _event_queue_mutex;
    std::deque<ui_event> _event_queue;
    std::mutex _alert_queue_mutex;
    std::deque<std::string> _alert_queue;
    std::string _shown_window_title;
    std::string _shown_url;
    bool _troubleshooting_refresh_pending = true;
    std::string _last_status_text;
    time_point _away_start;
    std::uint32_t _shown_debug_log_level = 0;
    bool _was_paused = false;
    bool _pause_running = false;
    std::atomic<bool> _pause_ended_by_user{false};
    bool _focus_running = false;
    std::atomic<std::int64_t> _page_focus_start_ms{0};
    std::atomic<bool> _focus_stopped_by_user{false};
    std::optional<time_point> _saved_focus_end;
    std::string _last_timer_key;
    std::string _last_logging_state;
    std::optional<time_point> _next_schedule_stop;
    std::atomic<std::int64_t> _next_schedule_stop_ms{0};
    std::int32_t _help_text_counter = 10;
    bool _away_pending = false;
    std::int32_t _troubleshooting_counter = 0;
};

}  // namespace wl
