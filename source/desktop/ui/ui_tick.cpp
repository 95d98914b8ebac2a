// The UI tick: every 250 ms the periodic work in a fixed order, then at most
// one queued event. Most ticks change nothing, and then nothing is built:
// log lines only when the log keeps them, scripts for the page only when
// what they carry changed.

#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include <nlohmann/json.hpp>

#include "WLCore/config.h"
#include "WLCore/debug_log.h"
#include "WLCore/strings.h"
#include "WLCore/windows_system.h"
#include "WLCore/wl_time.h"
#include "desktop/ui/desktop_ui.h"
#include "desktop/ui/shown_text.h"
#include "platform/clock.h"
#include "tracking/focus_manager.h"

namespace wl {

namespace {

constexpr duration day = 24 * 3600 * ticks_per_second;
constexpr duration ten_seconds = 10 * ticks_per_second;
constexpr duration five_minutes = 300 * ticks_per_second;
// More failed ticks in a row than this end the program.
constexpr int max_failed_ticks = 10;
// The offline-time prompt is for absences shorter than this (4 hours).
constexpr std::int64_t longest_prompted_absence_seconds = 14400;
// A focus session the page started less than this long before the tick
// that notices it gets no balloon: the page shows its start itself.
constexpr std::int64_t page_start_grace_ms = 60000;

// A line of the tick's trail, built only when the log keeps it.
void note(const char* text, std::uint32_t mask = log_mask::user_interface) {
    if (debug_log::writes(mask)) debug_log::write(text, mask);
}

std::int64_t milliseconds_since_1970(time_point t) { return t / 10000; }

std::int64_t whole_idle_seconds() { return static_cast<std::int64_t>(windows_system::get_idle_seconds()); }

// A JSON text the page can take whatever the bytes: a text that is not
// valid UTF-8 is repaired, never thrown at the tick.
template <typename Json>
std::string json_text(const Json& value) {
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

bool desktop_ui::logging_state_inputs::operator==(const logging_state_inputs& other) const {
    return std::strcmp(state, other.state) == 0 && paused_until_ms == other.paused_until_ms &&
           override_until_ms == other.override_until_ms && next_start_ms == other.next_start_ms &&
           next_stop_ms == other.next_stop_ms;
}

int desktop_ui::event_handler() {
    note("[ui::event_handler]Starting");
    try {
        if (!_initialized) {
            note("[ui::event_handler] UI has not been initialized, skipping UI events", log_mask::error);
        } else {
            expire_logging_schedule_override();
            open_assistant_at_scheduled_downtime();
            note("[ui:event_handler]before display_focus_time");
            display_focus_time();
            detect_focus_session_finished();
            const std::optional<timer_info> timer = get_timer_info();
            note("[ui:event_handler]before display_tray_icon");
            display_tray_icon(timer);
            note("[ui:event_handler]before update_status_text");
            update_status_text();
            note("[ui:event_handler]before display_offline_time");
            display_offline_time();
            note("[ui:event_handler]before display_alerts");
            display_alerts();
            note("[ui:event_handler]before check_unpause_alert");
            check_unpause_alert();
            send_timer_tick(timer);
            send_logging_state_if_needed();
            note("[ui:event_handler]before refresh_troubleshooting");
            refresh_troubleshooting();
            note("[ui:event_handler]before check_for_updates");
            check_for_updates(_config.get_update_check_requested());
            note("[ui:event_handler]before refresh_help_info");
            refresh_help_info();
            carry_out(pop_event());
        }
        failed_ticks_ = 0;
        return 0;
    } catch (const std::exception& error) {
        debug_log::write(std::string("[ui:event_handler] Caught std::exception: ") + error.what(), log_mask::error);
    } catch (...) {
        debug_log::write("[ui:event_handler] Caught unknown exception!", log_mask::error);
    }
    if (++failed_ticks_ > max_failed_ticks) {
        debug_log::write("[ui:event_handler] Error count too high, stopping thread.", log_mask::error);
        return -1;
    }
    return 0;
}

bool desktop_ui::logging_active() {
    if (!_config.get_logging_enabled()) return false;
    const time_point now = current_time();
    if (now < _config.get_paused_until()) return false;
    return schedule_.within(_config) || now < _config.get_logging_schedule_override_until();
}

// A pause or override that ended less than a day ago is moved a whole day
// back, so that the pause-end notice and the page see it ended and the next
// ticks leave it alone; an override more than a day ahead cannot be real.
// Read, change and save are one step under the settings lock, as the
// puller's merge is, so neither writes over the other.
void desktop_ui::expire_logging_schedule_override() {
    const time_point now = current_time();
    const auto ended_recently = [now](time_point t) { return t < now && now - t < day; };
    const auto too_far_ahead = [now](time_point t) { return t > now && t - now > day; };
    if (!ended_recently(_config.get_paused_until()) &&
        !ended_recently(_config.get_logging_schedule_override_until()) &&
        !too_far_ahead(_config.get_logging_schedule_override_until())) {
        return;
    }
    std::lock_guard<std::recursive_mutex> guard(_config.mutex());
    if (ended_recently(_config.get_paused_until())) {
        _config.set_paused_until(now - day);
        _config.save();
    }
    const time_point override_until = _config.get_logging_schedule_override_until();
    if (ended_recently(override_until)) {
        _config.set_logging_schedule_override_until(now - day);
        _config.save();
    } else if (too_far_ahead(override_until)) {
        debug_log::write("[ui:expire_logging_schedule_override] Override was more than 24 hours out, ending it",
                         log_mask::error);
        _config.set_logging_schedule_override_until(now - day);
        _config.save();
    }
}

// Inside the schedule the tick keeps the next stop; the first tick outside
// it shows the Assistant when logging just stopped for the schedule (within
// 10 s before to 5 minutes after that stop) and the user is at the
// computer.
void desktop_ui::open_assistant_at_scheduled_downtime() {
    if (schedule_.within(_config)) {
        _next_schedule_stop = schedule_.next_stop(_config);
        if (_next_schedule_stop) _next_schedule_stop_ms.exchange(milliseconds_since_1970(*_next_schedule_stop));
        return;
    }
    if (!_next_schedule_stop) return;
    const time_point stop = *_next_schedule_stop;
    _next_schedule_stop.reset();
    const time_point now = current_time();
    if (!_config.get_logging_enabled() || now < _config.get_paused_until() ||
        now < _config.get_logging_schedule_override_until()) {
        return;
    }
    if (now < stop - ten_seconds || now >= stop + five_minutes) return;
    if (whole_idle_seconds() >= _config.get_idle_time_away()) return;
    note("[ui:open_assistant_at_scheduled_downtime] Logging schedule stopped logging, showing the assistant");
    send_logging_state_if_needed();
    ui_event show;
    show.kind = UI_EVENT_SHOW_ASSISTANT;
    queue_event(show);
}

void desktop_ui::display_focus_time() {
    FocusManager& focus = FocusManager::instance();
    if (focus.state() != FocusManager::state_running) {
        _focus_running = false;
        return;
    }
    if (_focus_running) {
        // The UI ends a session whose time is up; the focus manager never
        // does so by itself.
        const std::optional<time_point> end = focus.endTime();
        if (!end || current_time() >= *end) {
            _focus_running = false;
            focus.stopSession();
            send_js("WLX.client.swapFocus(false);");
        }
        return;
    }
    _focus_running = true;
    const std::string notice = focus.is_timer() ? "Timer started." : "Focus session started.";
    const std::int64_t page_start = _page_focus_start_ms.exchange(0);
    const std::int64_t now_ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(platform::current_clock().steady_now().time_since_epoch())
            .count();
    if (page_start != 0 && now_ms - page_start < page_start_grace_ms) {
        play_sound_of(notice);
    } else {
        queue_alert_message(notice);
    }
}

void desktop_ui::detect_focus_session_finished() {
    FocusManager& focus = FocusManager::instance();
    if (focus.state() == FocusManager::state_running) {
        // A timer counts up: it has no end to be noticed.
        _saved_focus_end = focus.is_timer() ? std::nullopt : focus.endTime();
        _focus_stopped_by_user.store(false);
        return;
    }
    if (!_saved_focus_end) {
        _focus_stopped_by_user.store(false);
        return;
    }
    const time_point end = *_saved_focus_end;
    _saved_focus_end.reset();
    const bool stopped_by_user = _focus_stopped_by_user.exchange(false);
    const time_point now = current_time();
    if (stopped_by_user || now < end - ten_seconds || now >= end + five_minutes) return;
    note("[ui::detect_focus_session_finished] Focus Session finished");
    if (_config.get_focus_end_notify()) {
        show_assistant_window();
        play_sound_of("Focus session ended.");
        send_js("WLX.client.focusSessionCompleted();");
    }
}

std::optional<timer_info> desktop_ui::get_timer_info() {
    FocusManager& focus = FocusManager::instance();
    if (focus.state() != FocusManager::state_running) return std::nullopt;
    timer_info info;
    info.is_timer = focus.is_timer();
    info.kind = info.is_timer ? "timer" : "focus_session";
    info.seconds_remaining = std::max<std::int64_t>(0, focus.secondsRemaining());
    info.seconds_elapsed = std::max<std::int64_t>(0, focus.secondsElapsed());
    // Eight characters at most, whatever end the service gave.
    const std::int64_t shown = std::clamp<std::int64_t>(info.is_timer ? info.seconds_elapsed : info.seconds_remaining,
                                                        0, 99 * 3600 + 59 * 60 + 59);
    char display[32];
    std::snprintf(display, sizeof display, "%02" PRId64 ":%02" PRId64 ":%02" PRId64, shown / 3600, shown / 60 % 60,
                  shown % 60);
    info.display = display;
    const std::int64_t total = info.seconds_elapsed + info.seconds_remaining;
    info.fraction = info.is_timer || total <= 0 ? 0.0 : static_cast<double>(info.seconds_elapsed) / static_cast<double>(total);
    return info;
}

// The first rule that holds wins; the tray is set only when its state
// changes, except while a session runs (its progress moves on).
void desktop_ui::display_tray_icon(const std::optional<timer_info>& timer) {
    std::int32_t state = TRAY_STATE_NORMAL;
    if (!logging_active()) {
        state = TRAY_STATE_NOT_LOGGING;
    } else if (timer) {
        set_focus_tray_state(*timer);
        return;
    } else if (FocusManager::instance().isStateTypeOne()) {
        state = TRAY_STATE_FOCUS;
    } else if (_config.get_status_error() == 1) {
        state = TRAY_STATE_ERROR;
    } else if (_config.get_feed_updated()) {
        state = TRAY_STATE_FEED_UPDATED;
    }
    if (get_tray_state() != state) set_tray_state(state);
}

void desktop_ui::update_status_text() {
    if (debug_log::writes(log_mask::user_interface)) {
        debug_log::write("[ui:update_status_text]", log_mask::user_interface);
        debug_log::write("[ui:update_status_text]Status = " + _last_status_text, log_mask::user_interface);
    }
    // The string table never changes: looked up once.
    static const std::string activation_success = get_string("status_message_activation_success");
    static const std::string activation_incomplete = get_string("status_message_activation_incomplete");
    static const std::string is_paused = get_string("status_message_is_paused");
    static const std::string disabled_by_admin = get_string("status_message_disabled_by_admin");
    static const std::string was_paused = get_string("status_message_was_paused");

    const bool activated = is_sign_in_confirmed();
    std::string text = _config.get_status_text();
    const auto set = [&](const std::string& new_text) {
        if (text != new_text || _config.get_status_error() != 0) _config.set_status(new_text, false);
        text = new_text;
    };
    if (text.empty()) set(activated ? activation_success : activation_incomplete);
    if (!logging_active() && activated) {
        if (_config.get_logging_enabled()) {
            _was_paused = true;
            set(is_paused);
        } else {
            set(disabled_by_admin);
        }
    } else if (_was_paused) {
        set(was_paused);
        _was_paused = false;
    }
    if (text == _last_status_text) return;
    _last_status_text = text;
    if (debug_log::writes(log_mask::user_interface)) {
        debug_log::write("[ui:update_status_text]Change status to = " + text, log_mask::user_interface);
    }
    if (!text.empty()) send_js("WLX.client.dataStatus(" + json_text(nlohmann::json(shown_text(text))) + ");");
}

// An absence longer than idle_time_away and shorter than 4 hours opens the
// offline-time window when the user comes back, so that the time away can
// be told.
void desktop_ui::display_offline_time() {
    if (!_config.get_offline_time_enabled() || !_config.get_logging_enabled()) return;
    const time_point now = current_time();
    if (now < _config.get_paused_until()) return;
    if (!schedule_.within(_config) && now >= _config.get_logging_schedule_override_until()) return;
    if (_config.get_idle_activity_in_front()) return;
    if (FocusManager::instance().state() == FocusManager::state_running) return;

    const std::int64_t idle = whole_idle_seconds();
    const std::int64_t away = _config.get_idle_time_away();
    if (_away_pending && idle < away) {
        send_js("WLX.client.openOfflineTimeWindow('" + time_to_api_string(_away_start) + "');");
        show_assistant_window();
        _away_start = invalid_time();
        _away_pending = false;
    }
    if (idle <= away) return;
    std::int64_t length = idle;
    if (_away_start == invalid_time()) {
        _away_start = now - idle * ticks_per_second;
    } else {
        length = whole_seconds(now - _away_start);
    }
    if (length >= longest_prompted_absence_seconds) {
        _away_pending = false;
        _away_start = invalid_time();
    } else {
        _away_pending = true;
    }
}

// One alert per tick; one taken while logging is off or paused is dropped,
// not kept for later.
void desktop_ui::display_alerts() {
    ++display_alerts_calls_;
    const std::optional<std::string> text = pop_alert_message();
    if (!text || text->empty()) return;
    if (!_config.get_logging_enabled() || current_time() < _config.get_paused_until()) return;
    const std::string shown = shown_text(*text);
    debug_log::write("[WLALERT] ui::display_alerts() is showing alert: \"" + shown + "\" on callCount: " +
                         std::to_string(display_alerts_calls_),
                     log_mask::error);
    ux_display_alert_message(shown);
}

void desktop_ui::check_unpause_alert() {
    const bool paused = current_time() < _config.get_paused_until();
    if (paused && !_pause_running) {
        _pause_running = true;
    } else if (!paused && _pause_running) {
        if (!_pause_ended_by_user.exchange(false)) {
            queue_alert_message(get_string("alert_message_pause_ended"));
        }
        _pause_running = false;
        send_js("WLX.client.swapPause(false);");
    }
}

// The page's clock of the running session, sent while the page shows it
// and only when the shown time changes.
void desktop_ui::send_timer_tick(const std::optional<timer_info>& timer) {
    if (!timer || !_page_ready || !is_assistant_visible()) {
        _last_timer_key.clear();
        return;
    }
    std::string key = timer->kind;
    key += ':';
    key += timer->display;
    if (key == _last_timer_key) return;
    _last_timer_key = std::move(key);
    nlohmann::ordered_json tick;
    tick["kind"] = timer->kind;
    tick["display"] = timer->display;
    tick["secondsRemaining"] = timer->seconds_remaining;
    tick["secondsSinceStart"] = timer->seconds_elapsed;
    tick["percentComplete"] = timer->fraction;
    send_js("WLX.client.timerTick(" + json_text(tick) + ");");
}

void desktop_ui::send_logging_state_if_needed() {
    if (!_page_ready) {
        _last_logging_state.clear();
        return;
    }
    const time_point now = current_time();
    const time_point paused_until = _config.get_paused_until();
    const time_point override_until = _config.get_logging_schedule_override_until();
    logging_state_inputs inputs;
    inputs.state = "logging";
    if (_config.get_logging_enabled()) {
        if (now < paused_until) {
            inputs.state = "paused";
        } else if (!schedule_.within(_config) && now >= override_until) {
            inputs.state = "scheduled_downtime";
        }
    } else {
        inputs.state = "disabled_by_admin";
    }
    if (now < paused_until) inputs.paused_until_ms = milliseconds_since_1970(paused_until);
    if (now < override_until) inputs.override_until_ms = milliseconds_since_1970(override_until);
    if (auto start = schedule_.next_start(_config)) inputs.next_start_ms = milliseconds_since_1970(*start);
    if (auto stop = schedule_.next_stop(_config)) inputs.next_stop_ms = milliseconds_since_1970(*stop);
    if (!_last_logging_state.empty() && inputs == last_logging_inputs_) return;
    last_logging_inputs_ = inputs;

    const auto milliseconds_or_null = [](const std::optional<std::int64_t>& ms) {
        return ms ? nlohmann::ordered_json(*ms) : nlohmann::ordered_json(nullptr);
    };
    nlohmann::ordered_json state;
    state["state"] = inputs.state;
    state["paused_until"] = milliseconds_or_null(inputs.paused_until_ms);
    state["schedule_override_until"] = milliseconds_or_null(inputs.override_until_ms);
    state["next_schedule_start"] = milliseconds_or_null(inputs.next_start_ms);
    state["next_schedule_stop"] = milliseconds_or_null(inputs.next_stop_ms);
    std::string text = json_text(state);
    if (text == _last_logging_state) return;
    _last_logging_state = text;
    if (debug_log::writes(log_mask::user_interface)) {
        debug_log::write("[ui:send_logging_state_if_needed] " + text, log_mask::user_interface);
    }
    send_js("WLX.client.setLoggingState(" + text + ");");
}

void desktop_ui::carry_out(const ui_event& event) {
    switch (event.kind) {
    case UI_EVENT_FEED_UPDATED:
        send_js("window.WLX.client.puller(true);");
        break;
    case UI_EVENT_SHOW_ASSISTANT:
        show_assistant_window();
        break;
    case UI_EVENT_OPEN_FOCUS_SESSION:
        show_assistant_window();
        send_js("WLX.client.openFocusSessionWindow();");
        break;
    case UI_EVENT_OPEN_TIMER:
        show_assistant_window();
        send_js("if (WLX.client.openTimerWindow) { WLX.client.openTimerWindow(); } else { "
                "WLX.client.openFocusSessionWindow(); }");
        break;
    case UI_EVENT_REFRESH_ASSISTANT:
        reload_assistant_window();
        break;
    case UI_EVENT_ALERT:
        if (!event.url.empty()) ux_open_url(event.url);
        queue_alert_message(event.alert);
        break;
    case UI_EVENT_MEETING:
        debug_log::write("Join Meeting: Popped Meeting Event", log_mask::user_3);
        if (event.meeting) {
            join_meeting(shown_text(event.meeting->expires_at), shown_text(event.meeting->meeting_url));
        }
        queue_alert_message(event.alert);
        break;
    case UI_EVENT_UGS:
        if (event.ugs) {
            handle_ugs_event(*event.ugs);
        } else {
            debug_log::write("[ui::event_handler] Received UI_EVENT_UGS with null ugs value.",
                             log_mask::user_interface | log_mask::error);
        }
        break;
    case UI_EVENT_SEND_JS:
        if (event.script) {
            send_javascript_to_assistant_webview(*event.script);
        } else {
            debug_log::write("[ui::event_handler] Received UI_EVENT_SEND_JS with null javaScript value.",
                             log_mask::user_interface | log_mask::error);
        }
        break;
    default:
        break;
    }
}

void desktop_ui::handle_ugs_event(const WLCore::Network::API::UserGlobalState& state) {
    if (current_time() < _config.get_paused_until()) {
        debug_log::write("[ui::handle_ugs_event] Not starting Hushblock because Wendlow is paused.",
                         log_mask::user_interface | log_mask::network);
        return;
    }
    FocusManager::instance().respondToUGS(state);
    send_js("WLX.client.setGlobalState( " + state.raw_json + " )");
}

void desktop_ui::play_sound_of(const std::string& text) {
    const std::string sound = alert_sound_for(text);
    if (!sound.empty()) play_alert_sound(sound);
}

}  // namespace wl
