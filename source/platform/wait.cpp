#include "platform/wait.h"

namespace wl {
namespace platform {

bool wait_signal::wait_until(steady_time deadline) {
    clock_service& clock = current_clock();
    std::unique_lock<std::mutex> lock(mutex_);
    while (!woken_ && clock.steady_now() < deadline) clock.block_until(changed_, lock, deadline);
    const bool woken = woken_;
    woken_ = false;
    return woken;
}

bool wait_signal::wait_for(std::chrono::nanoseconds duration) {
    return wait_until(current_clock().steady_now() + duration);
}

void wait_signal::wake() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        woken_ = true;
    }
    changed_.notify_all();
}

}  // namespace platform
}  // namespace wl
