#include "platform/time_zone.h"

namespace wl {
namespace platform {
namespace {

class system_time_zone : public time_zone_service {
public:
    wide_string key_name() override { return system_time_zone_key_name(); }
};

}  // namespace

template <>
time_zone_service& service_slot<time_zone_service>::system() {
    static system_time_zone instance;
    return instance;
}

}  // namespace platform
}  // namespace wl
