#include "tracking/activities_manager.h"

namespace wl {

std::size_t activities_manager::pending_rows() {
    std::lock_guard<std::mutex> lock(mutex);
    return current_log.size();
}

}  // namespace wl
