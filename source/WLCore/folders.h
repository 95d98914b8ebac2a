#pragma once
// The per-user folders: everything the client keeps for a user lives under
// one data folder in the user's local application-data folder. Paths are
// UTF-8 with "/" separators. The functions keep no state: each call builds
// the path again from the known folder.

#include <string>

namespace wl {

// Our folder's name under the local application-data folder.
extern const char* const data_folder_name;  // "Wendlow"

// The local application-data folder + "/" + data_folder_name; never created
// on its own (it appears as the parent of the first sub-folder made).
std::string data_folder();

// These make sure their folder exists, with every missing parent, and throw
// the file-system error when it cannot be created.
std::string activities_folder();         // data folder + "/activities"
std::string activities_backup_folder();  // data folder + "/activities_backup"
std::string assistant_cache_folder();    // data folder + "/wlx"
std::string assistant_assets_folder();   // assistant_cache_folder() + "/assets"

// data folder + "/log/debug_log.txt"; creates nothing.
std::string debug_log_path();

// The folder of the running program's executable, without a trailing "/".
std::string program_folder();

}  // namespace wl
