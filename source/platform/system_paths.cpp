#include "platform/system_paths.h"

namespace wl {
namespace platform {
namespace {

class system_paths_of_the_system : public system_paths_service {
public:
    wide_string temp_folder() override { return system_temp_folder(); }
    wide_string executable_path() override { return system_executable_path(); }
};

}  // namespace

template <>
system_paths_service& service_slot<system_paths_service>::system() {
    static system_paths_of_the_system instance;
    return instance;
}

}  // namespace platform
}  // namespace wl
