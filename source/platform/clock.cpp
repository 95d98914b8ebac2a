#include "platform/clock.h"

#include <atomic>

namespace wl {
namespace platform {
namespace {

class system_clock_service : public clock_service {
public:
    std::int64_t wall_ticks() override { return system_wall_ticks(); }
    std::chrono::steady_clock::time_point steady_now() override { return std::chrono::steady_clock::now(); }
};

system_clock_service& system_clock() {
    static system_clock_service instance;
    return instance;
}

std::atomic<clock_service*> installed{nullptr};

}  // namespace

clock_service& current_clock() {
    clock_service* replacement = installed.load(std::memory_order_acquire);
    return replacement ? *replacement : system_clock();
}

void install_clock(clock_service* replacement) { installed.store(replacement, std::memory_order_release); }

}  // namespace platform
}  // namespace wl
