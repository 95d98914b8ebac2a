#include "tracking/worker_slot.h"

#include <limits>
#include <utility>

namespace wl {

worker_slot::~worker_slot() {
    if (thread_.joinable()) {
        stop();
        thread_.join();
    }
}

void worker_slot::start(std::function<void()> body) {
    running_.store(true);
    try {
        thread_ = std::thread([this, body = std::move(body)] {
            // The body's own edge catches what its passes throw; this one only
            // keeps a fault of the loop itself from ending the process.
            try {
                body();
            } catch (...) {
            }
            // Told under the lock: once it is released the thread touches
            // the slot no more, so a slot left behind may go right after.
            std::lock_guard<std::mutex> guard(finished_mutex_);
            running_.store(false);
            finished_.notify_all();
        });
    } catch (...) {
        running_.store(false);
        throw;
    }
}

bool worker_slot::wait_for_interval(duration ticks) {
    if (stop_.load()) return false;
    if (ticks > 0) {
        platform::clock_service& clock = platform::current_clock();
        const auto deadline = steady_deadline(clock.steady_now(), ticks);
        // A far deadline is waited for a day at a time: some thread libraries
        // overflow on a time point near the largest one.
        for (;;) {
            const auto now = clock.steady_now();
            if (now >= deadline) break;
            const auto step = deadline - now > std::chrono::hours(24) ? now + std::chrono::hours(24) : deadline;
            if (signal_.wait_until(step)) break;
        }
    } else {
        // No wait, but a pending wake is still used up.
        signal_.wait_until(platform::wait_signal::steady_time::min());
    }
    return !stop_.load();
}

void worker_slot::stop() {
    stop_.store(true);
    signal_.wake();
}

void worker_slot::wake() { signal_.wake(); }

bool worker_slot::wait_until_ended(std::chrono::milliseconds limit) {
    platform::clock_service& clock = platform::current_clock();
    const auto deadline = clock.steady_now() + limit;
    std::unique_lock<std::mutex> guard(finished_mutex_);
    while (running_.load()) {
        if (clock.steady_now() >= deadline) return false;
        clock.block_until(finished_, guard, deadline);
    }
    return true;
}

bool worker_slot::join_within(std::chrono::milliseconds limit) {
    if (!thread_.joinable()) return true;
    {
        platform::clock_service& clock = platform::current_clock();
        const auto deadline = clock.steady_now() + limit;
        std::unique_lock<std::mutex> guard(finished_mutex_);
        while (running_.load()) {
            if (clock.steady_now() >= deadline) {
                thread_.detach();
                return false;
            }
            clock.block_until(finished_, guard, deadline);
        }
    }
    thread_.join();
    return true;
}

duration scan_wait(duration interval, time_point now) {
    if (interval <= 0) return interval;
    duration into = now % interval;
    if (into < 0) into += interval;
    const duration past_boundary = interval / 4 < 200000 ? interval / 4 : 200000;
    return interval + past_boundary - into;
}

platform::wait_signal::steady_time steady_deadline(platform::wait_signal::steady_time now, duration ticks) {
    using steady_time = platform::wait_signal::steady_time;
    if (ticks <= 0) return now;
    const auto room = steady_time::max() - now;
    // Compared in 100-ns units so that nothing overflows on the way.
    const auto room_ticks = std::chrono::duration_cast<std::chrono::duration<std::int64_t, std::ratio<1, 10000000>>>(room);
    if (ticks >= room_ticks.count()) return steady_time::max();
    return now + std::chrono::duration_cast<steady_time::duration>(
                     std::chrono::duration<std::int64_t, std::ratio<1, 10000000>>(ticks));
}

}  // namespace wl
