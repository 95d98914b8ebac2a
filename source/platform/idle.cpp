#include "platform/idle.h"

namespace wl {
namespace platform {
namespace {

class system_idle_service : public idle_service {
public:
    bool last_input_tick(std::uint32_t& tick) override { return system_last_input_tick(tick); }
    std::uint32_t tick_count() override { return system_tick_count(); }
};

}  // namespace

template <>
idle_service& service_slot<idle_service>::system() {
    static system_idle_service instance;
    return instance;
}

}  // namespace platform
}  // namespace wl
