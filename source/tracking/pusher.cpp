#include "tracking/pusher.h"

#include <filesystem>
#include <mutex>
#include <system_error>
#include <utility>
#include <vector>

#include "WLCore/config.h"
#include "WLCore/debug_log.h"
#include "WLCore/filesystem.h"
#include "WLCore/folders.h"
#include "WLCore/redaction.h"
#include "WLCore/strings.h"
#include "WLCore/wl_time.h"
#include "WLCore/wl_utf8.h"
#include "network/api.h"
#include "network/client_events.h"
#include "network/network_exceptions.h"
#include "network/request.h"
#include "platform/files.h"
#include "platform/time_zone.h"
#include "tracking/activities_manager.h"
#include "tracking/logger.h"

namespace wl {
namespace {

namespace API = WLCore::Network::API;
using WLCore::Network::Exception;

// More than this since the last successful upload and a failed upload
// shows the error state (exactly 24 hours does not count).
constexpr duration error_state_after = 864000000000;

// The pushing thread's pass and the sign-out pass must never overlap; one
// lock for every pusher, since they all work on the one activities folder.
std::mutex& pass_lock() {
    static std::mutex lock;
    return lock;
}

bool is_activity_extension(const std::string& extension) { return extension == ".wlc" || extension == ".wlg"; }

// True for a folder; false when nothing or something else is there. Throws
// the file-system error ("status") for any other failure of the query.
bool is_folder(const std::string& path) {
    const std::filesystem::path native = platform::system_path(to_wstr(path));
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(native, error);
    if (status.type() == std::filesystem::file_type::not_found) return false;
    if (error) throw filesystem::file_error("status", path, error);
    return status.type() == std::filesystem::file_type::directory;
}

}  // namespace

pusher::pusher(std::shared_ptr<activities_manager> manager, config& settings)
    : activities_(std::move(manager)), settings_(settings) {}

pusher::~pusher() = default;

void pusher::shove() {
    std::unique_lock<std::mutex> one_pass(pass_lock(), std::try_to_lock);
    if (!one_pass.owns_lock()) {
        debug_log::write("[pusher::shove] waiting for the pass in progress", log_mask::debug);
        one_pass.lock();
    }

    if (settings_.has_identity_changed()) {
        debug_log::write("[pusher::shove] identity has changed", log_mask::network);
        settings_.set_status(get_string("status_message_reactivating"), false);
        try {
            API::activate_silent();
            settings_.set_status(get_string("status_message_reactivation_success"), false);
        } catch (const Exception&) {
            debug_log::write("[pusher::shove] Caught WLCore::Network::Exception", log_mask::service | log_mask::network | log_mask::error);
            settings_.set_status(get_string("status_error_invalid_response"), true);
        }
    } else {
        debug_log::write("[pusher]shove", log_mask::network);
    }

    post_system_timezone();
    client_events::send_pending();
    logger::recover_stranded_files();
    logger::write_current_log_to_disk(*activities_);

    if (!settings_.is_activated()) {
        debug_log::write("[pusher:shove] Not activated", log_mask::service | log_mask::network | log_mask::warning);
        return;
    }

    const std::string folder = activities_folder();
    const std::string backup_folder = activities_backup_folder();
    if (!is_folder(folder)) {
        debug_log::write("[pusher:shove] Unexpected Error: activities_directory is not a directory", log_mask::network | log_mask::warning);
        return;
    }

    for (const std::string& path : filesystem::list_directory(folder)) {
        if (!filesystem::is_regular_file(path)) continue;
        if (!is_activity_extension(filesystem::file_extension(path))) continue;
        push_file(path, backup_folder);
    }

    logger::prune_backups(*activities_);
}

void pusher::push_file(const std::string& path, const std::string& backup_folder) {
    try {
        send_log(path);
    } catch (const Exception& error) {
        debug_log::write("[pusher:shove] Error Response: " + error.message, log_mask::error);
        const time_point now = current_time();
        const bool error_state = settings_.get_status_error() == 1 ||
                                 now - settings_.get_last_successful_send() > error_state_after;
        settings_.set_status(error.message, error_state);
        return;
    } catch (const API::UnreadableActivityFile& error) {
        // Sending it empty would lose its rows for good.
        debug_log::write(std::string("[pusher:shove] ") + error.what() + "; kept for a later pass", log_mask::error);
        return;
    }

    try {
        if (settings_.get_backup_log()) {
            filesystem::rename_file(path, backup_folder + "/" + filesystem::file_name_part(path));
        } else {
            filesystem::remove_file(path);
        }
    } catch (const std::filesystem::filesystem_error& error) {
        // One stuck file must not hold up every later upload.
        debug_log::write(std::string("[pusher:shove] Unable to back up or remove ") + path + ": " + error.what(),
                         log_mask::error);
        return;
    }

    settings_.set_status(format_string("status_message_sent_data_at", time_to_simple_string(current_time())), false);
    settings_.set_last_successful_send(current_time());
    settings_.save();

    if (settings_.get_debug_log_send_enabled()) send_debug_log();
}

void pusher::post_system_timezone() {
    const std::string data_key = settings_.get_data_key();
    if (data_key.empty()) {
        debug_log::write(
            "[pusher:post_system_timezone] data_key not set. Will not attempt TimeZone server sync.", log_mask::debug);
        return;
    }

    const time_point now = current_time();
    const std::string name = to_str(platform::time_zone_key_name());
    // An empty zone would tell the service nothing true.
    if (name.empty()) {
        debug_log::write(
            "[pusher:post_system_timezone] System TimeZone cannot be read. Will not attempt TimeZone server sync.",
            log_mask::debug);
        return;
    }
    if (name == timezone_name_ && timezone_synced_) {
        debug_log::write("[pusher:post_system_timezone] System TimeZone same.", log_mask::debug);
        return;
    }
    if (name != timezone_name_) {
        debug_log::write("[pusher:post_system_timezone] System TimeZone changed. Attempting POST to server.", log_mask::debug);
        timezone_name_ = name;
        timezone_detected_at_ = event_time_seconds(now);
        timezone_synced_ = false;
    } else {
        // A retry reports when the zone changed, not when it is retried.
        debug_log::write(
            "[pusher:post_system_timezone] System TimeZone same, but not synced. Attempting POST to server.", log_mask::debug);
    }

    API::TimeZoneEvent event;
    event.name = timezone_name_;
    event.start_time = timezone_detected_at_;
    try {
        API::upload_tz_event(data_key, event);
        timezone_synced_ = true;
        debug_log::write("[pusher:post_system_timezone] System TimeZone sync successful.", log_mask::network);
    } catch (const Exception& error) {
        debug_log::write("[pusher:post_system_timezone] Caught WLCore::Network::Exception: " + error.message, log_mask::network | log_mask::error);
        debug_log::write("[pusher:post_system_timezone] System TimeZone sync FAILED.", log_mask::network);
    }
}

void pusher::send_log(const std::string& path) {
    debug_log::write("[pusher::send_log]", log_mask::service | log_mask::network);
    debug_log::write("[pusher::send_log] wlactivities_file_path: " + path, log_mask::service);

    API::upload_activity_log(path, API::api_host(), settings_.get_account_key());

    // The file counts as sent once the account has it; a mirror that fails
    // misses it for good.
    for (const mirrored_account& mirror : settings_.get_mirrored_accounts()) {
        debug_log::write("[pusher]send_log_to_mirrors: mirroring to url: " +
                             (network::is_service_host(mirror.url) ? mirror.url : std::string("(not a host name)")) +
                             " with account_key: " + redacted(),
                         log_mask::service | log_mask::network);
        try {
            API::upload_activity_log(path, mirror.url, mirror.account_key);
        } catch (const Exception& error) {
            debug_log::write("[pusher:send_log] Failed to send to mirror", log_mask::service | log_mask::network | log_mask::error);
            debug_log::write("[pusher:send_log] Caught WLCore::Network::Exception: " + error.message, log_mask::service | log_mask::network | log_mask::error);
        } catch (const API::UnreadableActivityFile& error) {
            debug_log::write("[pusher:send_log] Failed to send to mirror", log_mask::service | log_mask::network | log_mask::error);
            debug_log::write(std::string("[pusher:send_log] ") + error.what(), log_mask::service | log_mask::network | log_mask::error);
        }
    }
}

bool pusher::send_debug_log() {
    debug_log::write("[pusher:send_debug_log]", log_mask::network);
    const std::string text = debug_log::read_all();
    if (text.empty()) return false;
    try {
        API::upload_debug_log(text);
    } catch (const Exception& error) {
        debug_log::write("[pusher:send_debug_log] Caught WLCore::Network::Exception: " + error.message, log_mask::network | log_mask::error);
        return false;
    }
    debug_log::restart();
    return true;
}

}  // namespace wl
