#include "platform/busy_retry.h"

#include <thread>

namespace wl {
namespace platform {
namespace {

class real_pause : public busy_retry_pause_service {
public:
    void pause(std::chrono::milliseconds time) override { std::this_thread::sleep_for(time); }
};

}  // namespace

template <>
busy_retry_pause_service& service_slot<busy_retry_pause_service>::system() {
    static real_pause instance;
    return instance;
}

}  // namespace platform
}  // namespace wl
