#include "platform/stop_requests.h"

namespace wl {
namespace platform {

stop_request_service& system_stop_requests();

template <>
stop_request_service& service_slot<stop_request_service>::system() {
    return system_stop_requests();
}

}  // namespace platform
}  // namespace wl
