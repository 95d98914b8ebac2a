#include "tracking/update_installer.h"

#include <algorithm>
#include <mutex>
#include <system_error>

#include "WLCore/debug_log.h"
#include "WLCore/filesystem.h"
#include "WLCore/folders.h"
#include "WLCore/strings.h"
#include "WLCore/windows_system.h"
#include "WLCore/wl_utf8.h"
#include "network/api.h"
#include "network/network_exceptions.h"
#include "platform/new_files.h"
#include "platform/process.h"
#include "tracking/uuid.h"
#include "ui_core/ui.h"

#ifndef WENDLOW_INSTALLER_SIGNER
#define WENDLOW_INSTALLER_SIGNER ""
#endif

namespace wl {
namespace windows_system {

std::atomic<std::int32_t> installer_channel{0};
std::atomic<bool> update_admin_alert_shown{false};
std::atomic<bool> unchecked_update_logged{false};

namespace {

const char* const tag = "[windows_system:get_update]";

std::mutex& update_mutex() {
    static std::mutex mutex;
    return mutex;
}

// A new file of our own in the temporary folder, under a name nobody can
// guess: nothing another program placed or swapped in can be started.
bool create_unique_installer_file(const std::string& folder, std::int32_t channel, std::string& path) {
    std::string name = installer_file_name(channel);
    const std::string stem = name.substr(0, name.size() - 4);  // without ".exe"
    for (int attempt = 0; attempt < 8; ++attempt) {
        path = folder + stem + "-" + random_uuid_v4() + ".exe";
        std::error_code error;
        if (platform::create_synced_file(to_wstr(path), std::string(), error)) return true;
        if (error != std::errc::file_exists) break;
    }
    return false;
}

void remove_quietly(const std::string& path) {
    try {
        filesystem::remove_file(path);
    } catch (const std::exception&) {
    }
}

// Installers of earlier updates; one still running stays (it cannot be removed).
void remove_earlier_installers(const std::string& folder) {
    try {
        for (const std::string& path : filesystem::list_directory(folder)) {
            const std::string name = filesystem::file_name_part(path);
            for (std::int32_t channel : {0, 1}) {
                const std::string stem = installer_file_name(channel);
                if (name.size() == stem.size() + 37 && name.compare(0, stem.size() - 4, stem, 0, stem.size() - 4) == 0 &&
                    name[stem.size() - 4] == '-' && filesystem::file_extension(name) == ".exe") {
                    remove_quietly(path);
                }
            }
        }
    } catch (const std::exception&) {
    }
}

}  // namespace

std::string installer_signer() { return WENDLOW_INSTALLER_SIGNER; }

std::string installer_file_name(std::int32_t channel) {
    return channel == 1 ? "WendlowInstallerBeta.exe" : "WendlowInstaller_X.exe";
}

std::string installer_download_path(std::int32_t channel) { return "/installers/" + installer_file_name(channel); }

std::string installer_command_line(const std::string& installer_path, install_scope scope,
                                   const std::string& log_path) {
    std::string line = "\"" + installer_path + "\" ";
    if (scope == install_scope_per_user) line += "/CURRENTUSER ";
    if (scope == install_scope_per_machine) line += "/ALLUSERS ";
    line += "/SUPPRESSMSGBOXES /VERYSILENT /NORESTART /LOG=\"" + log_path + "\"";
    return line;
}

void get_update() {
    std::unique_lock<std::mutex> one_at_a_time(update_mutex(), std::try_to_lock);
    if (!one_at_a_time.owns_lock()) {
        debug_log::write(std::string(tag) + " An update is already running; this request is skipped.", log_mask::error);
        return;
    }
    // Where no installer can be checked, none is fetched (installers are
    // large); said once in a run.
    const std::string unchecked = platform::current_process().why_installers_cannot_be_checked();
    if (!unchecked.empty()) {
        if (!unchecked_update_logged.exchange(true))
            debug_log::write(std::string(tag) + " No installer is downloaded: " + unchecked, log_mask::error);
        return;
    }
    debug_log::write(std::string(tag) + " Downloading latest installer to perform updates.", log_mask::error);

    if (detect_install_scope() == install_scope_per_machine && !platform::current_process().can_install_for_all_users()) {
        debug_log::write(std::string(tag) +
                             " Per-machine install and the current user cannot elevate; not launching the installer.",
                         log_mask::error);
        if (!update_admin_alert_shown.exchange(true)) {
            ui::instance().queue_alert_message(get_string("alert_message_update_needs_admin"));
        }
        return;
    }

    std::string folder = get_temp_path();
    folder.erase(std::remove(folder.begin(), folder.end(), '"'), folder.end());
    const std::int32_t channel = installer_channel.load();
    remove_earlier_installers(folder);
    std::string installer;
    if (!create_unique_installer_file(folder, channel, installer)) {
        debug_log::write(std::string(tag) + " cannot create the installer file in " + folder, log_mask::error);
        return;
    }
    try {
        WLCore::Network::API::download_file(installer_download_path(channel), installer);
    } catch (const WLCore::Network::Exception&) {
        debug_log::write(std::string(tag) + "    failed to download installer. ", log_mask::error);
        remove_quietly(installer);
        return;
    }

    std::string log_path = data_folder() + "/installer.log";
    std::replace(log_path.begin(), log_path.end(), '/', '\\');
    std::string windows_installer = installer;
    std::replace(windows_installer.begin(), windows_installer.end(), '/', '\\');
    const install_scope scope = detect_install_scope();
    if (scope == install_scope_undetermined) {
        debug_log::write("[system:get_update] install scope could not be determined; leaving it to the installer",
                         log_mask::service);
    }
    const std::string command_line = installer_command_line(windows_installer, scope, log_path);

    const platform::installer_start started =
        platform::current_process().start_installer(to_wstr(installer), to_wstr(command_line), installer_signer());
    switch (started.result) {
    case platform::installer_start::outcome::started:
        debug_log::write(std::string(tag) + " Auto update installer downloaded and installer running.",
                         log_mask::error);
        return;
    case platform::installer_start::outcome::refused:
        debug_log::write(std::string(tag) + " The installer was refused and deleted: " + started.reason,
                         log_mask::error);
        remove_quietly(installer);
        return;
    case platform::installer_start::outcome::failed:
        debug_log::write(std::string(tag) + " Error starting updater: " + std::to_string(started.error_code),
                         log_mask::error);
        return;
    }
}

}  // namespace windows_system
}  // namespace wl
