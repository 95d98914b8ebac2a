#include "platform/clock.h"

namespace wl {
namespace platform {
namespace {

class system_clock_service : public clock_service {
public:
    std::int64_t wall_ticks() override { return system_wall_ticks(); }
    steady_time steady_now() override { return std::chrono::steady_clock::now(); }
    void block_until(std::condition_variable& changed, std::unique_lock<std::mutex>& lock,
                     steady_time deadline) override {
        changed.wait_until(lock, deadline);
    }
};

}  // namespace

template <>
clock_service& service_slot<clock_service>::system() {
    static system_clock_service instance;
    return instance;
}

}  // namespace platform
}  // namespace wl
