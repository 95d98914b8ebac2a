#include "desktop/shell/tray_menu.h"

#include <cstdint>
#include <utility>

#include "resources/resource_ids.h"

namespace wl {

namespace {

using platform::menu;
using platform::menu_item;

// Whole minutes of a count of seconds, rounded up; 0 for none.
std::int64_t minutes_up(std::int64_t seconds) { return seconds <= 0 ? 0 : (seconds + 59) / 60; }
std::int64_t minutes_down(std::int64_t seconds) { return seconds <= 0 ? 0 : seconds / 60; }

bool focus_session_running(const ui_state& state) { return state.session_running && !state.timer_running; }

}  // namespace

std::string help_center_url() { return WENDLOW_HELP_CENTER_URL; }

std::string tray_status_text(const ui_state& state) {
    if (!state.signed_in) return std::string();
    if (state.paused && state.paused_until_tomorrow) return "Paused until tomorrow";
    if (state.paused) return "Paused: " + std::to_string(minutes_up(state.pause_seconds_left)) + " min left";
    if (focus_session_running(state)) {
        return "Focus Session: " + std::to_string(minutes_up(state.seconds_remaining)) + " min left";
    }
    if (state.session_running) return "Timer: " + std::to_string(minutes_down(state.seconds_elapsed)) + " min";
    return state.outside_logging_hours ? "Outside logging hours" : "No session running";
}

menu build_tray_menu(const ui_state& state) {
    const bool signed_in = state.signed_in;
    const bool locked = state.locked();
    const bool can_start = !state.session_running && !state.paused;
    menu items;
    if (!signed_in) {
        items.push_back(menu_item::command("Log In", IDM_LOG_IN));
        items.push_back(menu_item::separator());
    }
    const std::string status = tray_status_text(state);
    if (!status.empty()) {
        items.push_back(menu_item::command(status, 0, true));
        items.push_back(menu_item::separator());
    }
    if (signed_in) {
        items.push_back(menu_item::command("Go to Dashboard", IDM_GO_TO_DASHBOARD));
        items.push_back(menu_item::command("Open Assistant", IDM_OPEN_ASSISTANT));
        items.push_back(menu_item::separator());
        if (!focus_session_running(state)) {
            items.push_back(menu_item::submenu("Start Focus Session",
                                               {menu_item::command("For 15 minutes", IDM_FOCUS_15_MINUTES),
                                                menu_item::command("For 30 minutes", IDM_FOCUS_30_MINUTES),
                                                menu_item::command("For 1 hour", IDM_FOCUS_1_HOUR),
                                                menu_item::command("For 2 hours", IDM_FOCUS_2_HOURS),
                                                menu_item::command("Custom...", IDM_FOCUS_CUSTOM)},
                                               !can_start));
        } else {
            items.push_back(menu_item::command("Stop Focus Session", IDM_STOP_FOCUS_SESSION, locked));
        }
        if (!state.timer_running) {
            items.push_back(menu_item::command("Start Timer", IDM_START_TIMER, !can_start));
        } else {
            items.push_back(menu_item::command("Stop Timer", IDM_STOP_TIMER));
        }
        if (state.pausing_allowed && !state.paused) {
            items.push_back(menu_item::submenu("Pause",
                                               {menu_item::command("For 15 minutes", IDM_PAUSE_15_MINUTES),
                                                menu_item::command("For 1 hour", IDM_PAUSE_1_HOUR),
                                                menu_item::command("Until tomorrow", IDM_PAUSE_UNTIL_TOMORROW)},
                                               state.session_running));
        }
        if (state.paused) items.push_back(menu_item::command("Unpause", IDM_UNPAUSE));
        items.push_back(menu_item::command(state.strict_focus_on ? "Disable Strict Focus" : "Enable Strict Focus",
                                           IDM_STRICT_FOCUS, locked && state.strict_focus_on));
        items.push_back(menu_item::separator());
    }
    items.push_back(menu_item::submenu("Help", {menu_item::command("Help Center", IDM_HELP_CENTER),
                                                menu_item::command("Open Troubleshooting", IDM_OPEN_TROUBLESHOOTING),
                                                menu_item::command("Refresh Assistant", IDM_REFRESH_ASSISTANT),
                                                menu_item::separator(),
                                                menu_item::command("Check for Updates...", IDM_CHECK_FOR_UPDATES)}));
    if (signed_in) items.push_back(menu_item::command("Log Out", IDM_LOG_OUT, locked));
    items.push_back(menu_item::command("Quit", IDM_QUIT, locked));
    return items;
}

}  // namespace wl
