#include "WLCore/folders.h"

#include "WLCore/filesystem.h"
#include "WLCore/wl_utf8.h"
#include "platform/known_folders.h"

namespace wl {
namespace {

std::string with_slashes(const wide_string& system_text) {
    std::string text = to_str(system_text);
    for (char& c : text) {
        if (c == '\\') c = '/';
    }
    return text;
}

std::string ensured(const std::string& folder) {
    filesystem::ensure_directory(folder);
    return folder;
}

}  // namespace

const char* const data_folder_name = "Wendlow";

std::string data_folder() {
    // No known folder gives "/Wendlow", on the current drive.
    return with_slashes(platform::local_application_data_folder()) + "/" + data_folder_name;
}

std::string activities_folder() { return ensured(data_folder() + "/activities"); }

std::string activities_backup_folder() { return ensured(data_folder() + "/activities_backup"); }

std::string assistant_cache_folder() { return ensured(data_folder() + "/wlx"); }

std::string assistant_assets_folder() { return ensured(assistant_cache_folder() + "/assets"); }

std::string debug_log_path() { return data_folder() + "/log" + "/debug_log.txt"; }

std::string program_folder() { return with_slashes(platform::program_folder()); }

}  // namespace wl
