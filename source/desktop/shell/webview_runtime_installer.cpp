#include "desktop/shell/webview_runtime_installer.h"

#include <algorithm>
#include <exception>
#include <thread>
#include <utility>

#include "WLCore/debug_log.h"
#include "WLCore/filesystem.h"
#include "WLCore/windows_system.h"
#include "WLCore/wl_utf8.h"
#include "platform/process.h"

#ifndef WENDLOW_WEBVIEW_RUNTIME_SIGNER
#define WENDLOW_WEBVIEW_RUNTIME_SIGNER ""
#endif

namespace wl {
namespace webview_runtime_installer {

namespace {

const char* const tag = "[windows_ui]WEBVIEW2: ";

}  // namespace

std::string path() { return path_in(windows_system::get_exe_dir()); }

std::string path_in(const std::string& program_folder) { return program_folder + "/MicrosoftEdgeWebview2Setup.exe"; }

bool present(const std::string& installer) {
    try {
        return filesystem::is_regular_file(installer);
    } catch (const std::exception&) {
        return false;
    }
}

std::string signer() { return WENDLOW_WEBVIEW_RUNTIME_SIGNER; }

wide_string command_line(const std::string& installer) {
    std::string windows_path = installer;
    std::replace(windows_path.begin(), windows_path.end(), '/', '\\');
    return to_wstr("\"" + windows_path + "\" /silent /install");
}

result run(const std::string& installer) {
    const platform::installer_run run =
        platform::current_process().run_installer(to_wstr(installer), command_line(installer), signer());
    result ended;
    switch (run.start.result) {
    case platform::installer_start::outcome::started:
        ended.what = result::outcome::ran;
        ended.exit_code = run.exit_code;
        debug_log::write(tag + std::string("bootstrapper exit code ") + std::to_string(run.exit_code),
                         log_mask::user_interface);
        break;
    case platform::installer_start::outcome::refused:
        ended.what = result::outcome::refused;
        ended.reason = run.start.reason;
        debug_log::write(tag + std::string("bootstrapper refused: ") + run.start.reason, log_mask::error);
        break;
    case platform::installer_start::outcome::failed:
        ended.what = result::outcome::not_started;
        ended.error_code = run.start.error_code;
        debug_log::write(tag + std::string("bootstrapper could not be started, error ") +
                             std::to_string(run.start.error_code),
                         log_mask::error);
        break;
    }
    return ended;
}

void start(const std::string& installer, std::function<void(const result&)> finished) {
    debug_log::write(tag + std::string("starting bootstrapper ") + installer, log_mask::user_interface);
    std::thread([installer, finished = std::move(finished)] {
        // Nothing may leave the thread: an escaping exception ends the process.
        result ended;
        try {
            ended = run(installer);
        } catch (const std::exception& error) {
            ended.what = result::outcome::refused;
            ended.reason = error.what();
        } catch (...) {
            ended.what = result::outcome::refused;
            ended.reason = "unknown failure";
        }
        try {
            if (finished) finished(ended);
        } catch (...) {
        }
    }).detach();
}

}  // namespace webview_runtime_installer
}  // namespace wl
