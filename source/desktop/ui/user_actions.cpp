// What the user asks for, from the tray menu, the troubleshooting window,
// the Assistant page or a launch URI. Each runs on the UI thread; what it
// changes shows on the tray, the status line and the page at the next
// ticks. While Strict Focus locks a session the actions that would end or
// escape it are refused, and the user is told why.

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>

#include <nlohmann/json.hpp>

#include "WLCore/config.h"
#include "WLCore/debug_log.h"
#include "WLCore/redaction.h"
#include "WLCore/strings.h"
#include "WLCore/wl_time.h"
#include "desktop/ui/desktop_ui.h"
#include "desktop/ui/shown_text.h"
#include "network/api.h"
#include "network/client_events.h"
#include "network/network_exceptions.h"
#include "platform/clock.h"
#include "tracking/daemon.h"
#include "tracking/focus_manager.h"
#include "tracking/puller.h"
#include "tracking/webview_cache_manager.h"

namespace wl {

namespace {

constexpr duration day = 24 * 3600 * ticks_per_second;
constexpr duration ten_seconds = 10 * ticks_per_second;
// The first minutes after the logging schedule stops, during which a Strict
// Focus session may still be stopped.
constexpr std::int64_t after_schedule_stop_ms = 300000;
// A timer runs for at most a day.
constexpr std::int32_t timer_seconds = 86400;

const char* const menu_item_texts[] = {
    "go_to_dashboard", "open_assistant", "start_focus_session", "stop_focus_session", "start_timer",
    "stop_timer",      "pause",          "unpause",             "strict_focus",       "help_center",
    "open_troubleshooting", "refresh_assistant", "check_for_updates",
};

void record_menu_event(std::int32_t item, const std::string* option) {
    nlohmann::json details;
    details["item"] = menu_item_text(item);
    if (option) details["option"] = *option;
    client_events::record("menu_selected", std::move(details));
}

bool is_running(FocusManager& focus) { return focus.state() == FocusManager::state_running; }

}  // namespace

std::string menu_item_text(std::int32_t item) {
    if (item < 0 || item >= static_cast<std::int32_t>(sizeof menu_item_texts / sizeof menu_item_texts[0])) {
        return "unknown";
    }
    return menu_item_texts[item];
}

ui_state desktop_ui::make_ui_state() {
    ui_state state;
    state.signed_in = is_sign_in_confirmed();
    state.strict_focus_on = _config.get_strict_focus();
    FocusManager& focus = FocusManager::instance();
    state.session_running = is_running(focus);
    state.timer_running = state.session_running && focus.is_timer();
    state.strict_session = state.session_running && focus.strict_focus();
    const time_point now = current_time();
    const time_point paused_until = _config.get_paused_until();
    state.paused = now < paused_until;
    state.pausing_allowed = _config.get_pausing_allowed();
    if (state.paused) {
        state.paused_until_tomorrow = std::llabs(whole_seconds(paused_until - midnight())) < 60;
        state.pause_seconds_left = whole_seconds(paused_until - now);
    }
    state.outside_logging_hours =
        !_config.is_within_logging_schedule() && now >= _config.get_logging_schedule_override_until();
    state.seconds_remaining = focus.secondsRemaining();
    state.seconds_elapsed = focus.secondsElapsed();
    return state;
}

void desktop_ui::on_strict_focus_refused(const std::string& action) {
    debug_log::write("[ui::on_strict_focus_refused] Refused while Strict Focus is locked: " + action,
                     log_mask::user_interface);
    queue_alert_message("Strict Focus is on. You can " + action + " when this Focus Session ends.");
}

void desktop_ui::resend_logging_state() { _last_logging_state.clear(); }

bool desktop_ui::refuse_pause_during_focus() {
    const ui_state state = make_ui_state();
    if (!state.session_running) return false;
    if (state.locked()) {
        on_strict_focus_refused("pause Wendlow");
    } else {
        queue_alert_message(std::string("You can pause Wendlow after you stop this ") +
                            (state.timer_running ? "timer." : "Focus Session."));
    }
    // The page may already show itself paused: it gets the true state back.
    resend_logging_state();
    return true;
}

bool desktop_ui::refuse_pause_not_allowed() {
    if (_config.get_pausing_allowed()) return false;
    debug_log::write("[ui:on_start_pause] Pausing is not allowed for this account; not pausing", log_mask::error);
    queue_alert_message("Pausing Wendlow is turned off for your account.");
    resend_logging_state();
    return true;
}

void desktop_ui::on_start_pause(std::int32_t minutes) {
    if (refuse_pause_not_allowed() || refuse_pause_during_focus()) return;
    debug_log::write("[ui:on_start_pause] Pausing Wendlow for " + std::to_string(minutes) + " minutes",
                     log_mask::error);
    _pause_ended_by_user.exchange(false);
    play_sound_of("Wendlow will now pause for " + std::to_string(minutes) + " minutes.");
    std::lock_guard<std::recursive_mutex> guard(_config.mutex());
    _config.set_paused_until(current_time() + static_cast<duration>(minutes) * 60 * ticks_per_second);
    _config.save();
}

void desktop_ui::on_start_pause_until_tomorrow() {
    if (refuse_pause_not_allowed() || refuse_pause_during_focus()) return;
    debug_log::write("[ui:on_start_pause_until_tomorrow] Pausing Wendlow until tomorrow", log_mask::error);
    _pause_ended_by_user.exchange(false);
    play_sound_of("Wendlow will now pause until tomorrow.");
    std::lock_guard<std::recursive_mutex> guard(_config.mutex());
    _config.set_paused_until(midnight());
    _config.save();
}

void desktop_ui::on_end_pause() {
    debug_log::write("[ui:on_end_pause] Unpausing Wendlow.", log_mask::error);
    if (current_time() < _config.get_paused_until()) {
        // The user knows: the tick's pause-end notice stays silent.
        _pause_ended_by_user.exchange(true);
        play_sound_of(get_string("alert_message_pause_ended"));
    }
    std::lock_guard<std::recursive_mutex> guard(_config.mutex());
    _config.set_paused_until(current_time() - ticks_per_second);
    _config.save();
}

// An override lasts until the schedule starts again, and never more than a
// day.
void desktop_ui::on_start_logging_schedule_override() {
    if (_config.is_within_logging_schedule()) {
        debug_log::write("[ui:on_start_logging_schedule_override] Not in scheduled downtime, ignoring.",
                         log_mask::error);
        resend_logging_state();
        return;
    }
    time_point until = current_time() + day;
    const std::optional<time_point> start =
        _config.next_logging_schedule_time(_config.get_logging_scheduled_start_hour());
    if (start && *start < until) until = *start;
    debug_log::write("[ui:on_start_logging_schedule_override] Logging through scheduled downtime until " +
                         time_to_simple_string(until),
                     log_mask::error);
    std::lock_guard<std::recursive_mutex> guard(_config.mutex());
    _config.set_logging_schedule_override_until(until);
    _config.save();
}

void desktop_ui::on_end_logging_schedule_override() {
    debug_log::write("[ui:on_end_logging_schedule_override] Returning to the logging schedule.", log_mask::error);
    std::lock_guard<std::recursive_mutex> guard(_config.mutex());
    _config.set_logging_schedule_override_until(current_time() - ticks_per_second);
    _config.save();
}

void desktop_ui::on_start_focus_session(std::int32_t minutes) {
    const nlohmann::json options = {
        {"duration_unit", "minutes"}, {"focus_session_block_apps_sites", true}, {"is_timer", "false"}};
    FocusManager::instance().startSession(minutes * 60, options, &desktop_ui::send_global_state_to_page);
}

void desktop_ui::open_custom_focus_session() {
    ui_event open;
    open.kind = UI_EVENT_OPEN_FOCUS_SESSION;
    queue_event(open);
}

void desktop_ui::on_start_timer() {
    const nlohmann::json options = {{"duration_unit", "minutes"},
                                    {"focus_session_block_apps_sites", false},
                                    {"focus_session_block_comms", false},
                                    {"is_timer", true}};
    FocusManager::instance().startSession(timer_seconds, options, &desktop_ui::send_global_state_to_page);
}

void desktop_ui::send_global_state_to_page(const WLCore::Network::API::UserGlobalState& state) {
    send_js("WLX.client.setGlobalState( " + state.raw_json + " )");
}

void desktop_ui::note_focus_session_started_by_page() {
    const auto now = platform::current_clock().steady_now().time_since_epoch();
    // Never 0: that means no start by the page.
    _page_focus_start_ms.exchange(
        std::max<std::int64_t>(1, std::chrono::duration_cast<std::chrono::milliseconds>(now).count()));
}

bool desktop_ui::is_strict_focus_locked() {
    if (!make_ui_state().locked()) return false;
    const time_point now = current_time();
    // A session in its last seconds ends by itself anyway.
    const std::optional<time_point> end = FocusManager::instance().endTime();
    if (end && now >= *end - ten_seconds) return false;
    if (_config.is_within_logging_schedule() || now < _config.get_logging_schedule_override_until()) return true;
    // Scheduled downtime: stoppable during the first minutes after the
    // schedule's stop seen in this run.
    const std::int64_t stop_ms = _next_schedule_stop_ms.load();
    if (stop_ms == 0) return true;
    return now / 10000 >= stop_ms + after_schedule_stop_ms;
}

void desktop_ui::on_stop_focus_session() {
    if (is_strict_focus_locked()) {
        on_strict_focus_refused("stop it");
        return;
    }
    note_focus_session_stopped();
    FocusManager::instance().stopSession();
    send_js("WLX.client.swapFocus(false);");
}

void desktop_ui::note_focus_session_stopped() {
    FocusManager& focus = FocusManager::instance();
    if (!is_running(focus)) return;
    const std::optional<time_point> end = focus.endTime();
    // Its natural end follows; that notice is the one to show.
    if (!focus.is_timer() && end && current_time() >= *end - ten_seconds) return;
    _focus_stopped_by_user.exchange(true);
    play_sound_of("Focus session ended.");
}

void desktop_ui::set_strict_focus(bool enabled) {
    if (enabled || !make_ui_state().locked()) {
        bool changed = false;
        {
            std::lock_guard<std::recursive_mutex> guard(_config.mutex());
            if (enabled != _config.get_strict_focus()) {
                // The pending upload first: the puller's merge keeps it.
                _config.set_strict_focus_upload(enabled ? 1 : 0);
                _config.save();
                _config.set_strict_focus(enabled);
                _config.save();
                changed = true;
            }
        }
        if (changed) {
            if (daemon_) {
                daemon_->wake_pulling();
            } else {
                debug_log::write("[ui::set_strict_focus] no daemon yet; the next pull cycle uploads the change",
                                 log_mask::user_interface);
            }
        }
    } else {
        on_strict_focus_refused("turn off Strict Focus");
    }
    send_strict_focus_state();
}

void desktop_ui::send_focus_end_notify_state() {
    send_js(std::string("WLX.client.setFocusEndNotify(") + (config::instance().get_focus_end_notify() ? "true" : "false") +
            ");");
}

void desktop_ui::on_quit() {
    if (make_ui_state().locked()) {
        on_strict_focus_refused("quit Wendlow");
        return;
    }
    quit();
}

void desktop_ui::activate_with_token(const std::string& token) {
    namespace network = WLCore::Network;
    try {
        const network::API::ActivationResult result = network::API::activate_with_token(token);
        debug_log::write("[ui:on_activate] account_key = " + redacted(), log_mask::user_interface | log_mask::network);
        _config.set_account_key(result.account_key);
        debug_log::write("[ui:on_activate] data_key = " + redacted(), log_mask::user_interface | log_mask::network);
        _config.set_data_key(result.data_key);
        _config.save();
        if (!result.after_activation_path.empty()) {
            ux_open_url("https://" + _config.get_url() + result.after_activation_path);
        }
        puller(_config).pull_config();
        refresh_bootstrap_script();
        WebviewCacheManager::resetAssistantCacheToBundled();
        // The download runs on the worker; the page meanwhile shows the
        // built-in copy.
        const std::string signed_in_key = result.data_key;
        refresh_page_cache_in_background([signed_in_key](bool cached) {
            debug_log::write(std::string("[ui::on_activate] successfully cached wlx webview: ") +
                                 (cached ? "true" : "false"),
                             log_mask::user_interface | log_mask::network);
            if (cached && config::instance().get_data_key() != signed_in_key) {
                // Signed out (or in anew) while it downloaded: that page is
                // not this account's.
                WebviewCacheManager::resetAssistantCacheToBundled();
            } else if (cached) {
                return;  // the cache queued the reload itself
            }
            ui_event reload;
            reload.kind = UI_EVENT_REFRESH_ASSISTANT;
            ui::instance().queue_event(reload);
        });
        on_signed_in();
    } catch (const network::CurlError& error) {
        show_message_box(shown_text(error.message), "Wendlow Message");
    } catch (const network::UnexpectedHTTPCode& error) {
        const std::string status = std::to_string(error.status_code);
        debug_log::write("[ui::activate_with_token] UnexpectedHTTPCode" + status,
                         log_mask::service | log_mask::network | log_mask::error);
        show_message_box("There was an unexpected http error (status code: " + status + ": " +
                             shown_text(error.message) +
                             ") activating the assistant with Wendlow's servers. If this persists, you may need to "
                             "quit and restart. If that doesn't help, please contact support.",
                         "Authentication Problem");
    } catch (const network::Exception& error) {
        debug_log::write("[ui::activate_with_token] Caught WLCore::Network::Exception: " + error.message,
                         log_mask::service | log_mask::network | log_mask::error);
        show_message_box("There was an unexpected error activating the assistant with Wendlow's servers. If this "
                         "persists, you may need to quit and restart. If that doesn't help, please contact support.",
                         "Authentication Problem");
    }
}

void desktop_ui::push_before_sign_out() {
    if (!daemon_) {
        debug_log::write("[ui::on_sign_out] no daemon; no last push pass", log_mask::error);
        return;
    }
    // Waits for a pass of the pushing thread that is under way: two passes
    // never overlap.
    daemon_->pusher().shove();
}

void desktop_ui::on_sign_out() {
    if (make_ui_state().locked()) {
        on_strict_focus_refused("log out");
        return;
    }
    debug_log::write("[User Action][ui::on_sign_out] User chose to sign out.", log_mask::error);
    hide_assistant_window();
    // What is pending goes up with the keys that are about to go.
    push_before_sign_out();
    {
        std::lock_guard<std::recursive_mutex> guard(_config.mutex());
        const std::string web_host = _config.get_url();
        const std::string api_host = _config.get_api_url();
        _config.set_defaults();
        _config.set_url(web_host);
        _config.set_api_url(api_host);
        _config.save();
    }
    refresh_bootstrap_script();
    before_cache_reset();
    WebviewCacheManager::resetAssistantCacheToBundled();
    after_cache_reset();
    ui_event reload;
    reload.kind = UI_EVENT_REFRESH_ASSISTANT;
    queue_event(reload);
    show_assistant_window();
}

void desktop_ui::record_menu_selection(std::int32_t item) { record_menu_event(item, nullptr); }

void desktop_ui::record_menu_selection(std::int32_t item, const std::string& option) {
    record_menu_event(item, &option);
}

void desktop_ui::record_menu_selection(std::int32_t item, std::int32_t minutes) {
    const std::string option = std::to_string(minutes) + "_min";
    record_menu_event(item, &option);
}

void desktop_ui::set_primary_click_opens_menu(bool menu) {
    if (menu == _config.get_primary_click_opens_menu()) return;
    {
        std::lock_guard<std::recursive_mutex> guard(_config.mutex());
        _config.set_primary_click_opens_menu(menu);
        _config.save();
    }
    client_events::record("menu_primary_click_changed", {{"primary_click_opens", menu ? "menu" : "assistant"}});
}

}  // namespace wl
