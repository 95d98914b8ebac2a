#pragma once
// The update installer: when the service announces a release, when the
// user confirms the offered update, or when the Assistant page asks, the
// installer of the chosen channel is downloaded into the temporary folder,
// its signature is checked, and it is started silently beside the client,
// told whether this copy was installed for the current user or all users.

#include <atomic>
#include <cstdint>
#include <string>

#include "WLCore/install_scope.h"

namespace wl {
namespace windows_system {

// 0: the release installer; 1: the beta installer. Set by the pull's
// messages (3 and 4) and the update check before they call get_update.
extern std::atomic<std::int32_t> installer_channel;

// Set once the "needs an administrator" alert was queued in this run.
extern std::atomic<bool> update_admin_alert_shown;

// Set once a run has logged that no installer can be checked here.
extern std::atomic<bool> unchecked_update_logged;

// The signer whose signature an installer must carry (a build setting).
std::string installer_signer();

// The installer's file name and its path on the web host for a channel.
std::string installer_file_name(std::int32_t channel);
std::string installer_download_path(std::int32_t channel);

// The command line that starts the installer silently, with the scope's
// switch ("/CURRENTUSER ", "/ALLUSERS " or none) and its log file.
std::string installer_command_line(const std::string& installer_path, install_scope scope,
                                   const std::string& log_path);

// Downloads, checks and starts the installer; reports only through the
// debug log and, once per run, an alert. Synchronous. Where no installer's
// signature can be checked (process_service), nothing is downloaded. While one update
// runs, a second call (from another thread) is skipped and logged.
void get_update();

}  // namespace windows_system
}  // namespace wl
