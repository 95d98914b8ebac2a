// The notification-area side of windows_ui: the icon's pictures per tray
// state, the balloons of alerts, the pointer on the icon, the taskbar's
// restart and its button's progress during a focus session, the menu and
// what each of its commands does.
#include <string>

#include "WLCore/config.h"
#include "WLCore/debug_log.h"
#include "desktop/shell/focus_progress.h"
#include "desktop/shell/tray_menu.h"
#include "desktop/shell/windows_ui.h"
#include "network/web_addresses.h"
#include "platform/message_loop.h"
#include "resources/resource_ids.h"
#include "tracking/focus_manager.h"

namespace wl {

namespace {

constexpr const char* tray_tip = "Wendlow";

void log_ui(const std::string& text) { debug_log::write(text, log_mask::user_interface); }

const char* in_use_text(bool in_use) { return in_use ? "in use" : "not in use"; }

}  // namespace

void windows_ui::create_tray_icon(platform::native_window owner) {
    tray_.create(owner, module_, [this](const std::string& file) { play_alert_sound(file); });
    if (tray_.add_icon(tray_tip)) return;
    if (platform::current_message_loop().set_timer(owner, TIMER_TRAY_RETRY, tray_retry_period)) {
        tray_retry_timer_ = TIMER_TRAY_RETRY;
    }
}

void windows_ui::on_tray_retry_timer() {
    if (!tray_.add_icon(tray_tip)) return;
    platform::current_message_loop().kill_timer(assistant_.window(), TIMER_TRAY_RETRY);
    tray_retry_timer_ = 0;
}

void windows_ui::on_taskbar_created() {
    log_ui("[windows_ui::assistant] taskbar restarted");
    tray_.forget_installed();
    // A taskbar that is not ready yet for the icon gets it at the retries.
    if (!tray_.add_icon(tray_tip) && tray_retry_timer_ == 0 &&
        platform::current_message_loop().set_timer(assistant_.window(), TIMER_TRAY_RETRY, tray_retry_period)) {
        tray_retry_timer_ = TIMER_TRAY_RETRY;
    }
}

void windows_ui::on_taskbar_button_created() {
    if (!taskbar_list_) taskbar_list_ = platform::current_notification_area().create_taskbar_progress();
}

void windows_ui::forget_assistant_timers() {
    platform::message_loop_service& loop = platform::current_message_loop();
    const platform::native_window window = assistant_.window();
    if (window) {
        for (const std::uintptr_t id : {TIMER_FOCUS_PROGRESS, TIMER_TRAY_RETRY, TIMER_RESIZE_ACK}) loop.kill_timer(window, id);
    }
    progress_timer_ = 0;
    tray_retry_timer_ = 0;
    taskbar_list_.reset();
}

// ---- Pictures, progress, balloons ----

void windows_ui::set_tray_state(std::int32_t state) {
    const std::uint32_t picture = tray_picture_for_state(state);
    const bool unchanged = state == tray_state_ && tray_.icon_id() == picture;
    tray_state_ = state;
    if (state == TRAY_STATE_FOCUS_PROGRESS && tray_.icon_id() != IDI_WENDLOW_FOCUS) {
        progress_total_ = FocusManager::instance().secondsRemaining();
        const platform::native_window window = assistant_.window();
        if (taskbar_list_ && progress_timer_ == 0) {
            if (platform::current_message_loop().set_timer(window, TIMER_FOCUS_PROGRESS, focus_progress_period)) {
                progress_timer_ = TIMER_FOCUS_PROGRESS;
            }
            progress_value_ = 0;
        }
        if (taskbar_list_ && progress_total_ > 0) {
            taskbar_list_->set_state(window, platform::progress_state::normal);
            taskbar_list_->set_value(window, 0, static_cast<std::uint64_t>(progress_total_));
        }
    }
    // The tick asks again on every tick of a session: the icon changes only
    // when its picture does.
    if (unchanged) return;
    tray_.set_icon(picture);
}

void windows_ui::on_focus_progress_timer() {
    const platform::native_window window = assistant_.window();
    const std::optional<std::int64_t> value =
        focus_progress_value(progress_total_, FocusManager::instance().secondsRemaining());
    if (value) {
        progress_value_ = *value;
        if (taskbar_list_) {
            taskbar_list_->set_value(window, static_cast<std::uint64_t>(*value),
                                     static_cast<std::uint64_t>(progress_total_));
        }
        return;
    }
    platform::current_message_loop().kill_timer(window, TIMER_FOCUS_PROGRESS);
    progress_timer_ = 0;
    if (taskbar_list_) taskbar_list_->set_state(window, platform::progress_state::none);
}

void windows_ui::ux_display_alert_message(const std::string& text) {
    log_ui("[WLALERT] windows_ui::ux_display_alert_message() is showing alert: \"" + text +
           "\" by calling system tray.");
    tray_.show_balloon(text, "Wendlow Alert");
}

// ---- The pointer on the icon ----

void windows_ui::on_tray_pointer(const platform::tray_event& event) {
    using kind = platform::tray_event::kind;
    const bool menu_first = _config.get_primary_click_opens_menu();
    switch (event.what) {
        case kind::pointer_moved:
            // Sampled before the press: a press takes the focus from the
            // Assistant, so it no longer shows whether it was in use.
            if (tray_button_down_) return;
            tray_hover_in_use_ = assistant_.is_in_use();
            tray_hover_known_ = true;
            return;
        case kind::left_down:
        case kind::right_down:
        case kind::left_double_click:
        case kind::right_double_click: tray_button_down_ = true; return;
        case kind::left_up:
            tray_button_down_ = false;
            if (menu_first) {
                show_tray_menu();
            } else {
                toggle_assistant_from_tray();
            }
            return;
        case kind::right_up:
            tray_button_down_ = false;
            if (menu_first) {
                toggle_assistant_from_tray();
            } else {
                show_tray_menu();
            }
            return;
        case kind::balloon_clicked:
            if (assistant_.minimized()) {
                assistant_.post_restore();
            } else {
                ui_event show;
                show.kind = UI_EVENT_SHOW_ASSISTANT;
                queue_event(show);
            }
            return;
        default: return;
    }
}

void windows_ui::toggle_assistant_from_tray() {
    if (assistant_.minimized()) {
        assistant_.post_restore();
        return;
    }
    const bool now = assistant_.is_in_use();
    const bool before = tray_hover_known_ ? tray_hover_in_use_ : now;
    log_ui(std::string("[windows_ui:assistant]tray click: before press ") +
           (tray_hover_known_ ? in_use_text(tray_hover_in_use_) : "unknown") + ", now " + in_use_text(now) + " -> " +
           (before ? "hide" : "show"));
    if (before) {
        hide_assistant_window();
    } else {
        show_assistant_window();
    }
    tray_hover_in_use_ = !before;
    tray_hover_known_ = true;
}

void windows_ui::show_tray_menu() {
    platform::notification_area_service& area = platform::current_notification_area();
    const platform::point at = area.pointer_position();
    const platform::menu items = build_tray_menu(make_ui_state());
    const platform::native_window owner = assistant_.window();
    // The menu closes when the user clicks elsewhere only when its owner is
    // in front.
    platform::current_dialogs().set_foreground(owner);
    area.show_popup_menu(owner, items, at);
}

// ---- The menu's commands ----

bool windows_ui::on_tray_command(std::uint16_t id) {
    switch (id) {
        case IDM_QUIT: on_quit(); return true;
        case IDM_PAUSE_15_MINUTES:
            record_menu_selection(MENU_PAUSE, 15);
            on_start_pause(15);
            return true;
        case IDM_PAUSE_1_HOUR:
            record_menu_selection(MENU_PAUSE, 60);
            on_start_pause(60);
            return true;
        case IDM_PAUSE_UNTIL_TOMORROW:
            record_menu_selection(MENU_PAUSE, std::string("until_tomorrow"));
            on_start_pause_until_tomorrow();
            return true;
        case IDM_GO_TO_DASHBOARD:
            record_menu_selection(MENU_GO_TO_DASHBOARD);
            ux_open_url(dashboard_url());
            return true;
        case IDM_HELP_CENTER:
            record_menu_selection(MENU_HELP_CENTER);
            ux_open_url(help_center_url());
            return true;
        case IDM_CHECK_FOR_UPDATES:
            record_menu_selection(MENU_CHECK_FOR_UPDATES);
            // The next tick runs the check.
            _config.set_update_check_requested(true);
            return true;
        case IDM_REFRESH_ASSISTANT:
            record_menu_selection(MENU_REFRESH_ASSISTANT);
            refresh_assistant_in_background();
            return true;
        case IDM_OPEN_TROUBLESHOOTING:
            record_menu_selection(MENU_OPEN_TROUBLESHOOTING);
            show_troubleshooting_window();
            return true;
        case IDM_LOG_OUT:
            // Once: a refused sign-out has told the user why, and asking
            // again would only tell them twice.
            on_sign_out();
            if (!_config.is_activated()) show_setup_window();
            return true;
        case IDM_FOCUS_15_MINUTES:
        case IDM_FOCUS_30_MINUTES:
        case IDM_FOCUS_1_HOUR:
        case IDM_FOCUS_2_HOURS: {
            const std::int32_t minutes = id == IDM_FOCUS_15_MINUTES   ? 15
                                         : id == IDM_FOCUS_30_MINUTES ? 30
                                         : id == IDM_FOCUS_1_HOUR     ? 60
                                                                      : 120;
            record_menu_selection(MENU_START_FOCUS_SESSION, minutes);
            on_start_focus_session(minutes);
            return true;
        }
        case IDM_FOCUS_CUSTOM:
            record_menu_selection(MENU_START_FOCUS_SESSION, std::string("custom"));
            open_custom_focus_session();
            return true;
        case IDM_STOP_FOCUS_SESSION:
            record_menu_selection(MENU_STOP_FOCUS_SESSION);
            on_stop_focus_session();
            return true;
        case IDM_UNPAUSE:
            record_menu_selection(MENU_UNPAUSE);
            on_end_pause();
            return true;
        case IDM_STRICT_FOCUS: {
            const bool on = _config.get_strict_focus();
            record_menu_selection(MENU_STRICT_FOCUS, std::string(on ? "off" : "on"));
            set_strict_focus(!on);
            return true;
        }
        case IDM_START_TIMER:
            record_menu_selection(MENU_START_TIMER);
            on_start_timer();
            return true;
        case IDM_LOG_IN: show_setup_window(); return true;
        case IDM_OPEN_ASSISTANT:
            record_menu_selection(MENU_OPEN_ASSISTANT);
            show_assistant_window();
            return true;
        case IDM_STOP_TIMER:
            record_menu_selection(MENU_STOP_TIMER);
            on_stop_focus_session();
            return true;
        default: return false;
    }
}

}  // namespace wl
