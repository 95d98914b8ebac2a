#pragma once
// The folders the system knows for us: the current user's local
// application-data folder and the folder of the running program. Both come
// as the system writes them (UTF-16, the system's own separators).

#include "platform/wide_text.h"

namespace wl {
namespace platform {

// The known folder for local application data; empty when the system
// cannot give it. Linux: $XDG_DATA_HOME, else ~/.local/share.
wide_string local_application_data_folder();

// The folder of the running program's executable: its full path up to the
// last separator (the whole path when it has none); empty when unknown.
wide_string program_folder();

// The system's answers themselves: the data folder per platform, the program
// folder from the executable's path (system_paths.h).
wide_string system_local_application_data_folder();
wide_string system_program_folder();

}  // namespace platform
}  // namespace wl
