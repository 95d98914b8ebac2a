#pragma once
// The folders the system knows for us: the current user's local
// application-data folder and the folder of the running program. Both come
// as the system writes them (UTF-16, the system's own separators). Tests set
// the data folder with a fake known-folders service
// (tests/support/fakes/fake_known_folders.h) and the program folder through
// the executable's path (fake_system_paths.h).

#include "platform/service_slot.h"
#include "platform/wide_text.h"

namespace wl {
namespace platform {

class known_folders_service {
public:
    virtual ~known_folders_service() = default;
    // The known folder for local application data; empty when the system
    // cannot give it.
    virtual wide_string local_application_data_folder() = 0;
};

inline known_folders_service& current_known_folders() { return service_slot<known_folders_service>::current(); }

// The known folder for local application data of the current service.
inline wide_string local_application_data_folder() { return current_known_folders().local_application_data_folder(); }

// The folder of the running program's executable (system_paths.h): its full
// path up to the last separator (the whole path when it has none); empty when
// unknown. The one place the program folder is computed.
wide_string program_folder();

// The system's answer itself (per platform). Linux: $XDG_DATA_HOME, else
// ~/.local/share.
wide_string system_local_application_data_folder();

}  // namespace platform
}  // namespace wl
