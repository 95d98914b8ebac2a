#include "platform/idle.h"

#include <atomic>

namespace wl {
namespace platform {
namespace {

class system_idle_service : public idle_service {
public:
    bool last_input_tick(std::uint32_t& tick) override { return system_last_input_tick(tick); }
    std::uint32_t tick_count() override { return system_tick_count(); }
};

system_idle_service& system_idle() {
    static system_idle_service instance;
    return instance;
}

std::atomic<idle_service*> installed{nullptr};

}  // namespace

idle_service& current_idle() {
    idle_service* replacement = installed.load(std::memory_order_acquire);
    return replacement ? *replacement : system_idle();
}

void install_idle(idle_service* replacement) { installed.store(replacement, std::memory_order_release); }

}  // namespace platform
}  // namespace wl
