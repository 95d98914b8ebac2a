#include "desktop/ui/background_work.h"

#include <exception>
#include <string>
#include <utility>

#include "WLCore/debug_log.h"
#include "platform/clock.h"

namespace wl {

background_worker::~background_worker() {
    {
        std::lock_guard<std::mutex> guard(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void background_worker::post(std::function<void()> job) {
    {
        std::lock_guard<std::mutex> guard(mutex_);
        jobs_.push_back(std::move(job));
        if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
    }
    changed_.notify_all();
}

bool background_worker::wait_idle(std::chrono::milliseconds limit) {
    platform::clock_service& clock = platform::current_clock();
    const auto deadline = clock.steady_now() + limit;
    std::unique_lock<std::mutex> guard(mutex_);
    while (busy_ || !jobs_.empty()) {
        if (clock.steady_now() >= deadline) return false;
        clock.block_until(changed_, guard, deadline);
    }
    return true;
}

void background_worker::run() {
    std::unique_lock<std::mutex> guard(mutex_);
    for (;;) {
        changed_.wait(guard, [this] { return stopping_ || !jobs_.empty(); });
        if (jobs_.empty()) return;  // stopping, nothing left
        std::function<void()> job = std::move(jobs_.front());
        jobs_.pop_front();
        busy_ = true;
        guard.unlock();
        try {
            job();
        } catch (const std::exception& error) {
            debug_log::write(std::string("[ui:background_work] Caught std::exception: ") + error.what(),
                             log_mask::error);
        } catch (...) {
            debug_log::write("[ui:background_work] Caught unknown exception!", log_mask::error);
        }
        guard.lock();
        busy_ = false;
        changed_.notify_all();
    }
}

}  // namespace wl
