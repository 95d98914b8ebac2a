#include "tracking/puller.h"

#include <ios>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "WLCore/config.h"
#include "WLCore/debug_log.h"
#include "WLCore/filesystem.h"
#include "WLCore/folders.h"
#include "network/api.h"
#include "network/network_exceptions.h"
#include "tracking/focus_manager.h"
#include "tracking/update_installer.h"
#include "ui_core/ui.h"

namespace wl {

namespace API = WLCore::Network::API;
using WLCore::Network::Exception;
using WLCore::Network::UnexpectedHTTPCode;

namespace {

constexpr std::uint32_t network_error = log_mask::network | log_mask::error;
// The notification pull's own trace.
constexpr std::uint32_t meeting_trace = log_mask::user_3;

// The operating-system id the requests send as os_id: the override file's
// member holding this system's table.
const char* const os_id = "1";
const char* const override_file_name = "client_browser_support.json";

void log(const std::string& text, std::uint32_t mask = log_mask::network) { debug_log::write(text, mask); }

const char* on_off(bool on) { return on ? "on" : "off"; }

// Address fragments and program names of applications that are in use while
// the keyboard and mouse rest: video sites, a video-call page, media players,
// video-call programs and racing simulators.
const std::vector<std::string>& default_idle_activities() {
    static const std::vector<std::string> entries = {
        "youtube.com",  "netflix.com", "vimeo.com",    "meet.google.com",
        "vlc",          "wmplayer",    "zoom",         "mpc-hc64.exe",
        "PotPlayerMini64.exe",         "mpv.exe",      "iRacingSim64DX11.exe",
        "acs.exe",
    };
    return entries;
}

void queue(const ui_event& event) { ui::instance().queue_event(event); }

}  // namespace

puller::puller(config& settings) : settings_(settings) {}

puller::~puller() = default;

bool puller::pull_cycle(cycle_state& state) {
    if (!settings_.is_activated()) return false;
    upload_strict_focus();
    if (!state.initial_config_pulled) {
        log("[daemon] getting initial config ");
        pull_config();
        state.initial_config_pulled = true;
    }
    const time_point now = current_time();
    if (now - state.last_browser_support_pull >= browser_support_interval) {
        log("[daemon] It has been more than 6 hours since the last browser_support pull. Re-pulling");
        update_browser_support();
        state.last_browser_support_pull = now;
    }
    pull_messages();
    return true;
}

void puller::pull_messages() {
    log("[puller:pull_messages]");
    API::MessagesResult reply;
    try {
        reply = API::get_messages();
    } catch (const Exception& error) {
        log("[puller::pull_messages] Caught WLCore::Network::Exception: " + error.message, network_error);
        return;
    }

    ui_event state;
    state.kind = UI_EVENT_UGS;
    state.ugs = reply.global_state;
    queue(state);
    log("[puller::pull_messages] Received UGS in messages");

    log("[puller::pull_messages] got " + std::to_string(reply.messages.size()) + " messages");
    for (std::size_t i = 0; i < reply.messages.size(); ++i) {
        const std::int32_t code = reply.messages[i];
        log("[puller::pull_messages] message: " + std::to_string(i) + " => " + std::to_string(code));
        handle_message(code);
    }
}

void puller::handle_message(std::int32_t code) {
    switch (code) {
        case 1:
            pull_alerts();
            break;
        case 2:
            pull_config();
            break;
        case 3:
            log("[puller:update_client]");
            windows_system::installer_channel = 0;
            windows_system::get_update();
            break;
        case 4:
            log("[puller:update_client_beta]");
            windows_system::installer_channel = 1;
            windows_system::get_update();
            break;
        case 5:
            FocusManager::instance().refreshBlockList();
            break;
        case 7:
            settings_.set_feed_updated(true);
            update_assistant_feed();
            pull_and_alert_unread_web_notifications();
            break;
        default:
            break;
    }
}

void puller::pull_config() {
    DynamicStructure reply;
    try {
        reply = API::get_config();
    } catch (const Exception& error) {
        log("[puller::pull_config] Caught WLCore::Network::Exception: " + error.message, network_error);
        return;
    }
    if (!reply.IsStructure()) {
        // Only an object carries settings; anything else would change nothing.
        log("[puller::pull_config] The service sent no settings object; nothing changed", network_error);
        return;
    }

    bool strict_changed = false;
    bool strict_now = false;
    {
        // One step under the settings lock: no other thread's save writes
        // the merge before the pending Strict Focus change is put back, and
        // the file is written once, whole.
        std::lock_guard<std::recursive_mutex> guard(settings_.mutex());
        const std::string schedule_before = settings_.describe_logging_schedule();
        const bool strict_before = settings_.get_strict_focus();

        // The pending mark is this computer's own: the service's copy of it,
        // if it sends one, neither drops nor invents a local change.
        const std::int32_t pending = settings_.get_strict_focus_upload();
        settings_.load(reply);
        settings_.set_strict_focus_upload(pending);
        if (pending >= 0) settings_.set_strict_focus(pending != 0);
        strict_now = settings_.get_strict_focus();
        strict_changed = strict_now != strict_before;

        const std::string schedule_now = settings_.describe_logging_schedule();
        const time_point now = current_time();
        if (schedule_now != schedule_before && now < settings_.get_logging_schedule_override_until()) {
            log("[puller::pull_config] Logging schedule changed (" + schedule_now + "), ending the override");
            settings_.set_logging_schedule_override_until(now - ticks_per_second);
        }
        settings_.save();
    }
    if (strict_changed) {
        log(std::string("[puller::pull_config] Strict Focus changed on the server: ") + on_off(strict_now));
        ui::send_strict_focus_state();
    }
}

void puller::upload_strict_focus() {
    const std::int32_t pending = settings_.get_strict_focus_upload();
    if (pending < 0) return;
    const bool strict = pending != 0;
    const std::string data_key = settings_.get_data_key();
    if (data_key.empty()) return;

    // Clears the pending mark unless a newer local change replaced it.
    const auto settle = [this, pending] {
        std::lock_guard<std::recursive_mutex> guard(settings_.mutex());
        if (settings_.get_strict_focus_upload() != pending) return;
        settings_.set_strict_focus_upload(-1);
        settings_.save();
    };

    try {
        API::set_allow_fs_escape(data_key, !strict);
    } catch (const UnexpectedHTTPCode& error) {
        const std::int32_t status = error.status_code;
        if (status >= 400 && status <= 499 && status != 408 && status != 429) {
            log("[puller::upload_strict_focus] Refused with HTTP " + std::to_string(status) + ", dropping the change",
                network_error);
            settle();
            pull_config();
        } else {
            log("[puller::upload_strict_focus] HTTP " + std::to_string(status) + ", will retry", network_error);
        }
        return;
    } catch (const Exception& error) {
        log("[puller::upload_strict_focus] Caught WLCore::Network::Exception, will retry: " + error.message,
            network_error);
        return;
    }
    settle();
    log(std::string("[puller::upload_strict_focus] Sent Strict Focus ") + on_off(strict));
}

void puller::pull_alerts() {
    log("[puller::pull_alerts]");
    try {
        const API::AlertsResult reply = API::get_alerts();
        for (const API::Alert& alert : reply.alerts) {
            ui_event event;
            event.kind = UI_EVENT_ALERT;
            event.alert = alert.message;
            event.url = alert.link;
            queue(event);
            log("[puller::pull_alerts] Found standard alert: " + alert.message + " url: " + alert.link);
        }
    } catch (const Exception& error) {
        log("[puller::pull_alerts] Caught WLCore::Network::Exception: " + error.message, network_error);
    }
}

bool puller::read_browser_support_override(DynamicStructure& table) {
    const std::string path = data_folder() + "/" + override_file_name;
    std::string text;
    {
        filesystem::ifstream file(path, std::ios_base::in | std::ios_base::binary);
        if (!file.is_open()) return false;
        text.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    if (text.empty()) return false;

    // The file is the user's or an administrator's, not ours: what it holds
    // is checked before it replaces the service's table.
    const char* const tag = "[puller::update_browser_support] ";
    DynamicStructure all;
    try {
        all = DynamicStructure::FromJson(nlohmann::json::parse(text));
    } catch (const nlohmann::json::exception& error) {
        log(tag + std::string(override_file_name) + " is not valid JSON, using the service's table: " + error.what(),
            network_error);
        return false;
    }
    if (!all.IsStructure()) {
        log(tag + std::string(override_file_name) + " holds no object, using the service's table", network_error);
        return false;
    }
    const DynamicStructure& mine = all.FindMember(os_id);
    if (!mine.IsNil() && !mine.IsStructure()) {
        log(tag + std::string(override_file_name) + " member \"" + os_id + "\" is no table, using the service's table",
            network_error);
        return false;
    }
    table = mine;
    return true;
}

void puller::update_browser_support() {
    DynamicStructure table;
    if (read_browser_support_override(table)) {
        settings_.set_browser_support(table);
        return;
    }
    try {
        settings_.set_browser_support(API::get_browser_support_list());
    } catch (const Exception& error) {
        log("[puller::update_browser_support] Caught WLCore::Network::Exception: " + error.message, network_error);
        settings_.load_builtin_browser_support();
    }
}

void puller::update_assistant_feed() {
    log("[puller:update_assistant_feed]");
    ui_event event;
    event.kind = UI_EVENT_FEED_UPDATED;
    queue(event);
    log("[puller::update_assistant_feed] Sent update assistant webview event to ui");
}

void puller::pull_and_queue_user_global_state() {
    log("[puller:pull_and_queue_user_global_state]");
    const std::string data_key = settings_.get_data_key();
    if (data_key.empty()) return;
    try {
        ui_event event;
        event.kind = UI_EVENT_UGS;
        event.ugs = API::get_user_global_states(data_key);
        queue(event);
        log("[puller::pull_and_queue_user_global_state] Received UGS");
    } catch (const Exception& error) {
        log("[puller::pull_and_queue_user_global_state] Caught WLCore::Network::Exception: " + error.message,
            network_error);
    }
}

void puller::pull_and_alert_unread_web_notifications() {
    log("[puller:pull_and_alert_unread_web_notifications]");
    log("Join Meeting: Pulling Web Notifications", meeting_trace);
    const std::string data_key = settings_.get_data_key();
    if (data_key.empty()) return;

    std::vector<API::WebNotification> notifications;
    try {
        notifications = API::get_unread_web_notifications(data_key);
    } catch (const Exception& error) {
        log("[puller::pull_and_alert_unread_web_notifications] Caught WLCore::Network::Exception: " + error.message,
            network_error);
        return;
    }

    if (newest_notification_id_ == 0) {
        // What was unread before the client started is not announced.
        log("Join Meeting: Dissmissing first pull", meeting_trace);
        for (const API::WebNotification& notification : notifications) {
            if (notification.id > newest_notification_id_) newest_notification_id_ = notification.id;
        }
        if (newest_notification_id_ == 0) newest_notification_id_ = 1;
        return;
    }

    for (const API::WebNotification& notification : notifications) {
        log("Join Meeting: Web Notification: " + notification.subject, meeting_trace);
        log("[puller::pull_and_alert_unread_web_notifications] Web Notification: " + notification.subject);
        if (notification.id <= newest_notification_id_) {
            log("Join Meeting: Old Notification, dismissing", meeting_trace);
            continue;
        }
        ui_event event;
        event.kind = UI_EVENT_ALERT;
        event.alert = notification.subject;
        log("Join Meeting: Notification id is greater than last, queuing", meeting_trace);
        if (notification.meeting) {
            log("Join Meeting: Notification is meeting, queuing as meeting", meeting_trace);
            event.meeting = notification.meeting;
            event.kind = UI_EVENT_MEETING;
        }
        queue(event);
        newest_notification_id_ = notification.id;
    }
}

void puller::update_idle_activity_list() {
    std::lock_guard<std::recursive_mutex> guard(settings_.mutex());
    if (!settings_.get_idle_activities().empty()) return;
    log("[puller:update_idle_activity_list - starting to update list.");
    // Not saved: the settings file never holds the defaults.
    settings_.set_idle_activities(default_idle_activities());
}

}  // namespace wl
