#pragma once
// The UI's own logic, the same on every platform: the UI tick, the user's
// actions, the troubleshooting data and the update check, as operations of
// one class over the UI core (wl::ui keeps the queues, the fields and the
// platform's virtual operations). Every platform's shell derives from it and
// supplies the windows: the headless UI now, wl::windows_ui next.
//
// The class only coordinates; each concern lives in a source file of its
// own: ui_tick.cpp (the tick and tray state), user_actions.cpp (what the
// user asks for), troubleshooting.cpp and connection_check.cpp (the
// troubleshooting fields, the support text, the update check).
//
// How a shell runs it: its loop calls event_handler() on the UI thread
// whenever tick_rhythm says a tick is due (every 250 ms) and ends with the
// result when that is not 0; the tick catches, logs and counts its own
// failures, so nothing needs catching around it. The launch-URI handler and
// the page bridge reach the actions through desktop_ui::instance().
//
// Everything runs on the UI thread unless it says otherwise. No operation
// waits on a download there: the page cache refresh and the update
// installer run on the object's background worker.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "desktop/ui/background_work.h"
#include "desktop/ui/schedule_answers.h"
#include "network/api.h"
#include "ui_core/ui.h"

namespace wl {

class daemon;

// What the user's actions and the tray menu decide on, built when needed
// (never kept).
struct ui_state {
    bool signed_in = false;              // config::is_activated
    bool strict_focus_on = false;        // the setting strict_focus
    bool strict_session = false;         // a focus session runs with its own Strict Focus flag
    bool session_running = false;        // a focus session or timer runs (state 2)
    bool timer_running = false;          // ... and it is a timer
    bool paused = false;                 // now is before paused_until
    bool pausing_allowed = false;        // the setting pausing_allowed
    bool paused_until_tomorrow = false;  // paused, ending within 60 s of midnight
    bool outside_logging_hours = false;  // outside the schedule, no override running
    std::int64_t seconds_remaining = 0;
    std::int64_t seconds_elapsed = 0;
    std::int64_t pause_seconds_left = 0;  // 0 unless paused

    // Strict Focus locks the session: it cannot be stopped, and the program
    // can be neither paused, quit nor signed out of.
    bool locked() const { return signed_in && (strict_focus_on || strict_session) && session_running && !timer_running; }
};

// The tray menu's items, as the usage events name them.
enum menu_item_name : std::int32_t {
    MENU_GO_TO_DASHBOARD = 0,
    MENU_OPEN_ASSISTANT = 1,
    MENU_START_FOCUS_SESSION = 2,
    MENU_STOP_FOCUS_SESSION = 3,
    MENU_START_TIMER = 4,
    MENU_STOP_TIMER = 5,
    MENU_PAUSE = 6,
    MENU_UNPAUSE = 7,
    MENU_STRICT_FOCUS = 8,
    MENU_HELP_CENTER = 9,
    MENU_OPEN_TROUBLESHOOTING = 10,
    MENU_REFRESH_ASSISTANT = 11,
    MENU_CHECK_FOR_UPDATES = 12,
};
// "go_to_dashboard" ... "check_for_updates"; "unknown" for any other value.
std::string menu_item_text(std::int32_t item);

class desktop_ui : public ui {
public:
    // The process's UI (ui::instance()) as the UI logic. Throws
    // std::logic_error when that UI is not one (a test's bare core).
    static desktop_ui& instance();

    ~desktop_ui() override;

    // The daemon whose pusher signs out with the last push pass and whose
    // pulling thread a Strict Focus change wakes. The program entry attaches
    // it once created; until then those two steps are skipped (and logged).
    void attach_daemon(std::shared_ptr<daemon> engine);

    // ---- The tick (ui_tick.cpp) ----

    // One UI tick: the periodic work in its fixed order, then at most one
    // queued event. 0 to go on; -1 once more than 10 ticks in a row failed.
    int event_handler();
    // Applies the service's focus state (dropped while a pause runs).
    void handle_ugs_event(const WLCore::Network::API::UserGlobalState& state);

    // ---- The user's actions (user_actions.cpp) ----

    ui_state make_ui_state();
    // Whether the sign-in is confirmed, without waiting on the service: the
    // UI thread never makes the check itself. While it is not confirmed, the
    // check (which may sign in with the team key) runs on the background
    // worker, at most once a minute, and a later call sees its answer.
    bool is_sign_in_confirmed();

    void on_start_pause(std::int32_t minutes);
    void on_start_pause_until_tomorrow();
    void on_end_pause();
    // True (and the user told why) when a running focus session forbids
    // pausing.
    bool refuse_pause_during_focus();

    void on_start_logging_schedule_override();
    void on_end_logging_schedule_override();

    void on_start_focus_session(std::int32_t minutes);
    void open_custom_focus_session();
    void on_start_timer();
    void on_stop_focus_session();
    // The user ends the running session: its end then gets no "finished"
    // notice.
    void note_focus_session_stopped();
    // Whether Strict Focus forbids stopping the running session now.
    bool is_strict_focus_locked();
    // The page started a focus session just now: the tick that notices it
    // plays only its sound (the page shows the start itself).
    void note_focus_session_started_by_page();
    // Any thread (the focus manager's start task): hands the service's
    // state of a new session to the page.
    static void send_global_state_to_page(const WLCore::Network::API::UserGlobalState& state);

    void set_strict_focus(bool enabled);
    static void send_focus_end_notify_state();
    // Tells the user that Strict Focus refuses `action` ("pause Wendlow",
    // "stop it", ...).
    void on_strict_focus_refused(const std::string& action);
    // The page is sent the logging state again at the next tick.
    void resend_logging_state();

    void activate_with_token(const std::string& token);
    void on_sign_out();
    void on_quit();

    // Usage events of the tray menu: without an option, with a text option
    // ("custom", "until_tomorrow", "on", "off") or with a number of minutes.
    static void record_menu_selection(std::int32_t item);
    static void record_menu_selection(std::int32_t item, const std::string& option);
    static void record_menu_selection(std::int32_t item, std::int32_t minutes);
    void set_primary_click_opens_menu(bool menu);

    // Downloads the Assistant page into the cache on the background worker
    // (the cache queues the page's reload on success). `done`, when given,
    // is called there with the result: it must only queue or post.
    void refresh_page_cache_in_background(std::function<void(bool)> done = nullptr);
    // The user accepted the offered update: the release installer is
    // downloaded, verified and started on the background worker.
    void install_update_in_background();
    // The installer the Assistant page asks for: as above, of the channel
    // last chosen (the page's request never changes it).
    void install_requested_update_in_background();
    // The daemon's puller pulls the user global state and queues it for the
    // UI thread: a web call on the calling thread (the UI thread, or the
    // page request's task). Skipped, and logged, while no daemon is
    // attached; the daemon is attached once at start, before any page.
    void pull_and_queue_user_global_state();
    // Waits at most `limit` for the background work to finish; false when
    // some is still running then (a download stuck in the network), which
    // the program entry must not destroy the process's objects under.
    bool finish_background_work(std::chrono::milliseconds limit);

    // ---- Troubleshooting data, support text, update check (troubleshooting.cpp) ----

    void refresh_troubleshooting();
    // One test request of the connection (connection_check.cpp); its text
    // for the troubleshooting window. Never throws.
    std::string check_connection_status();
    void refresh_help_info();
    // True when a newer version was offered to the user.
    bool check_for_updates(bool forced);
    void show_debug_log_level();
    void apply_debug_log_level();

protected:
    desktop_ui();

    // For a shell: the daemon attach_daemon gave (none before), and a job
    // of its own on the background worker, after the ones already queued.
    // The job must touch no window; it may queue or post.
    std::shared_ptr<daemon> attached_daemon() const { return daemon_; }
    void run_in_background(std::function<void()> job);

    // The tick's steps, in their order.
    void expire_logging_schedule_override();
    void open_assistant_at_scheduled_downtime();
    void display_focus_time();
    void detect_focus_session_finished();
    std::optional<timer_info> get_timer_info();
    void display_tray_icon(const std::optional<timer_info>& timer);
    void update_status_text();
    void display_offline_time();
    void display_alerts();
    void check_unpause_alert();
    void send_timer_tick(const std::optional<timer_info>& timer);
    void send_logging_state_if_needed();
    void carry_out(const ui_event& event);

private:
    // Logging is active: enabled, no pause, inside the schedule or its
    // override.
    bool logging_active();
    // True (and the user told) when the account's administrator took
    // pausing away: the page's pause must not get round it either.
    bool refuse_pause_not_allowed();
    // The support text as the troubleshooting window shows it.
    std::string build_support_text();
    // Plays the sound that belongs to a notice text, if any.
    void play_sound_of(const std::string& text);
    // The pusher's pass before the keys go; skipped without a daemon.
    void push_before_sign_out();

    std::shared_ptr<daemon> daemon_;
    std::atomic<bool> sign_in_check_running_{false};
    std::optional<std::chrono::steady_clock::time_point> last_sign_in_check_;
    schedule_answers schedule_;
    int failed_ticks_ = 0;
    std::uint64_t display_alerts_calls_ = 0;
    // What the page was last sent of the logging state, before its JSON is
    // built: nothing is formatted while it stays the same.
    struct logging_state_inputs {
        const char* state = "";
        std::optional<std::int64_t> paused_until_ms;
        std::optional<std::int64_t> override_until_ms;
        std::optional<std::int64_t> next_start_ms;
        std::optional<std::int64_t> next_stop_ms;
        bool operator==(const logging_state_inputs& other) const;
    };
    logging_state_inputs last_logging_inputs_;

    // Last: stopped (its work finished) before the rest goes.
    background_worker worker_;
};

// The sound file of a notice text (a file of "wlx/assets" in the program's
// folder), from the first row of the alert-sound table whose fragment the
// text holds; "Balance_Alert.wav" when none does; empty while sounds are off.
std::string alert_sound_for(const std::string& text);

#if defined(WENDLOW_TEST_SEAMS)
namespace tests {
// The address of the connection test (empty: the build setting's).
void set_connection_test_address(const std::string& address);
}  // namespace tests
#endif

}  // namespace wl
