#include "platform/known_folders.h"

#include "platform/system_paths.h"

namespace wl {
namespace platform {
namespace {

class system_known_folders : public known_folders_service {
public:
    wide_string local_application_data_folder() override { return system_local_application_data_folder(); }
};

}  // namespace

template <>
known_folders_service& service_slot<known_folders_service>::system() {
    static system_known_folders instance;
    return instance;
}

wide_string program_folder() {
    // The executable's path up to its last separator ("\\" on Windows, "/" on Linux).
    wide_string path = current_system_paths().executable_path();
    const wide_string::size_type last = path.find_last_of(u"\\/");
    if (last != wide_string::npos) path.erase(last);
    return path;
}

}  // namespace platform
}  // namespace wl
