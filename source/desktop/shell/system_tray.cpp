#include "desktop/shell/system_tray.h"

#include <string>
#include <utility>

#include "WLCore/debug_log.h"
#include "desktop/ui/desktop_ui.h"
#include "resources/resource_ids.h"
#include "ui_core/ui.h"

namespace wl {

namespace {

constexpr const char* add_tag = "[windows_system_tray::add_icon] ";
constexpr const char* balloon_tag = "[windows_system_tray::show_balloon] ";

void log_ui(const std::string& text) { debug_log::write(text, log_mask::user_interface); }
void log_error(const std::string& text) { debug_log::write(text, log_mask::error); }

}  // namespace

std::uint32_t tray_picture_for_state(std::int32_t state) {
    switch (state) {
        case TRAY_STATE_NOT_LOGGING: return IDI_WENDLOW_NOT_LOGGING;
        case TRAY_STATE_ERROR:
        case TRAY_STATE_FEED_UPDATED: return IDI_WENDLOW_ATTENTION;
        case TRAY_STATE_FOCUS_PROGRESS:
        case TRAY_STATE_TIMER: return IDI_WENDLOW_FOCUS;
        default: return IDI_WENDLOW;
    }
}

void windows_system_tray::create(platform::native_window owner, std::uintptr_t program_module, sound_player play) {
    log_ui("[windows_system_tray::create] create");
    module_ = program_module;
    window_ = owner;
    id_ = icon_identifier;
    play_ = std::move(play);
}

bool windows_system_tray::add_icon(const std::string& tooltip) {
    log_ui(std::string(add_tag) + "add_icon");
    if (installed_) {
        log_ui(std::string(add_tag) + "icon already installed");
        return false;
    }
    platform::icon_change added;
    added.callback_message = WM_TRAY_CALLBACK;
    if (!platform::current_notification_area().add_icon(icon(), added)) {
        log_error(std::string(add_tag) + "failed to add icon");
        return false;
    }
    installed_ = true;
    set_icon(IDI_WENDLOW);
    set_tooltip(tooltip);
    show_icon();
    return true;
}

bool windows_system_tray::change(const platform::icon_change& change, const char* tag, const char* failure) {
    if (!installed_) {
        log_error(std::string(tag) + "icon not installed");
        return false;
    }
    if (!platform::current_notification_area().modify_icon(icon(), change)) {
        log_error(std::string(tag) + failure);
        return false;
    }
    return true;
}

bool windows_system_tray::set_hicon(platform::icon_handle picture) {
    log_ui("[windows_system_tray::set_hicon] set_hicon");
    platform::icon_change changed;
    changed.picture = platform::icon_picture();
    changed.picture->handle = picture;
    return change(changed, "[windows_system_tray::set_hicon] ", "failed to set hicon");
}

bool windows_system_tray::set_icon(std::uint32_t resource) {
    log_ui("[windows_system_tray::set_icon] set icon");
    // The notification area loads the resource at its own size for the call
    // and releases it afterwards.
    platform::icon_change changed;
    changed.picture = platform::icon_picture::from_resource(resource);
    if (!change(changed, "[windows_system_tray::set_icon] ", "failed to set icon")) return false;
    icon_id_ = resource;
    return true;
}

bool windows_system_tray::show_icon() {
    log_ui("[windows_system_tray::show_icon] show_icon");
    platform::icon_change changed;
    changed.hidden = false;
    return change(changed, "[windows_system_tray::show_icon] ", "failed to show icon");
}

bool windows_system_tray::set_tooltip(const std::string& text) {
    log_ui("[windows_system_tray::set_tooltip] set_tooltip");
    platform::icon_change changed;
    changed.tip = text;
    return change(changed, "[windows_system_tray::set_tooltip] ", "failed to set tooltip");
}

bool windows_system_tray::show_balloon(const std::string& text, const std::string& title) {
    log_ui(std::string(balloon_tag) + "show_balloon");
    if (!installed_) {
        log_error(std::string(balloon_tag) + "icon not installed");
        return false;
    }
    platform::icon_change notice;
    notice.callback_message = WM_TRAY_CALLBACK;
    notice.picture = platform::icon_picture::from_resource(IDI_WENDLOW);
    notice.notice = platform::balloon{title, text, platform::balloon_icon::user, true};
    debug_log::write("[WLALERT] windows_system_tray::show_balloon() is showing alert: \"" + text +
                         "\" by calling Windows function, Shell_NotifyIcon.",
                     log_mask::error);
    const std::string sound = alert_sound_for(text);
    if (!sound.empty() && sound != "Unpause.wav" && play_) play_(sound);
    platform::notification_area_service& area = platform::current_notification_area();
    // While the icon exists the system refuses the add, as it always has;
    // the change that follows shows the balloon.
    if (!area.add_icon(icon(), notice)) log_error(std::string(balloon_tag) + "failed to add notification icon");
    if (!area.modify_icon(icon(), notice)) {
        log_error(std::string(balloon_tag) + "failed to show balloon");
        return false;
    }
    return true;
}

void windows_system_tray::remove_icon() {
    if (!installed_) return;
    platform::notification_area_service& area = platform::current_notification_area();
    platform::icon_change hidden;
    hidden.hidden = true;
    area.modify_icon(icon(), hidden);
    if (area.delete_icon(icon())) installed_ = false;
}

}  // namespace wl
