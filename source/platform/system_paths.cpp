#include "platform/system_paths.h"

#include <atomic>

namespace wl {
namespace platform {
namespace {

class system_paths_of_the_system : public system_paths_service {
public:
    wide_string temp_folder() override { return system_temp_folder(); }
    wide_string executable_path() override { return system_executable_path(); }
};

system_paths_of_the_system& system_paths() {
    static system_paths_of_the_system instance;
    return instance;
}

std::atomic<system_paths_service*> installed{nullptr};

}  // namespace

system_paths_service& current_system_paths() {
    system_paths_service* replacement = installed.load(std::memory_order_acquire);
    return replacement ? *replacement : system_paths();
}

void install_system_paths(system_paths_service* replacement) {
    installed.store(replacement, std::memory_order_release);
}

}  // namespace platform
}  // namespace wl
