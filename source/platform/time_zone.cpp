#include "platform/time_zone.h"

#include <mutex>
#include <optional>

#include "platform/time_zone_driver.h"

namespace wl {
namespace platform {
namespace {

struct override_state {
    std::mutex lock;
    std::optional<wide_string> name;
};

override_state& installed() {
    static override_state instance;
    return instance;
}

}  // namespace

wide_string time_zone_key_name() {
    {
        override_state& state = installed();
        std::lock_guard<std::mutex> guard(state.lock);
        if (state.name) return *state.name;
    }
    return system_time_zone_key_name();
}

void override_time_zone_key_name(const wide_string& name) {
    override_state& state = installed();
    std::lock_guard<std::mutex> guard(state.lock);
    state.name = name;
}

void clear_time_zone_key_name_override() {
    override_state& state = installed();
    std::lock_guard<std::mutex> guard(state.lock);
    state.name.reset();
}

}  // namespace platform
}  // namespace wl
