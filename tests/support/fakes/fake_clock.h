#pragma once
// The clocks for tests: a settable wall clock and a steady clock that moves
// only when the test moves it. Waits of the program (platform/wait.h) that
// the clock's new time reaches are released at once, so a loop through an
// hour of fake time runs instantly.
//
//     wl::tests::installed<wl::tests::fake_clock> clock(start_ticks);
//     clock.advance_seconds(60);

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <list>
#include <mutex>
#include <vector>

#include "platform/clock.h"

namespace wl {
namespace tests {

class fake_clock : public platform::clock_service {
public:
    using service = platform::clock_service;

    explicit fake_clock(std::int64_t wall_ticks = 0) : wall_(wall_ticks) {}

    std::int64_t wall_ticks() override { return wall_.load(); }
    steady_time steady_now() override { return steady_time(std::chrono::nanoseconds(steady_ns_.load())); }

    void block_until(std::condition_variable& changed, std::unique_lock<std::mutex>& lock,
                     steady_time deadline) override {
        // The waiter keeps its own mutex from its caller's last look at its
        // condition until it sleeps, so neither a wake of its caller's nor a
        // move of the clock can slip in between: it is listed before it looks
        // at the time, and the clock notifies under the waiter's own mutex.
        // The clock never holds the list's mutex while it takes a waiter's;
        // an entry it is notifying is pinned, and the waiter leaves the list
        // only once its pins are gone.
        std::list<waiter>::iterator self;
        {
            std::lock_guard<std::mutex> guard(waiters_mutex_);
            self = waiters_.insert(waiters_.end(), waiter{&changed, lock.mutex(), 0});
        }
        waiters_changed_.notify_all();
        if (steady_now() < deadline) changed.wait(lock);
        lock.unlock();
        {
            std::unique_lock<std::mutex> guard(waiters_mutex_);
            waiters_changed_.wait(guard, [&] { return self->pins == 0; });
            waiters_.erase(self);
        }
        lock.lock();
    }

    // Driver: the wall clock alone.
    void set_wall_ticks(std::int64_t ticks) { wall_.store(ticks); }
    // Driver: moves both clocks forward (or the wall clock alone backward for
    // a negative amount; the steady clock never goes back) and releases the
    // waits whose deadline has come.
    void advance_ticks(std::int64_t ticks) {
        wall_.fetch_add(ticks);
        if (ticks > 0) steady_ns_.fetch_add(ticks * 100);
        release_waiters();
    }
    void advance_seconds(std::int64_t seconds) { advance_ticks(seconds * 10000000); }
    void advance(std::chrono::nanoseconds amount) { advance_ticks(amount.count() / 100); }

    // Driver: how many threads are blocked in a wait on this clock now.
    std::size_t waiting() {
        std::lock_guard<std::mutex> guard(waiters_mutex_);
        return waiters_.size();
    }
    // Driver: waits (in real time, at most `limit`) until at least `count`
    // threads are blocked in a wait; true when they are. This is how a test
    // knows that a worker has reached its sleep before moving the clock.
    bool await_waiting(std::size_t count, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
        std::unique_lock<std::mutex> guard(waiters_mutex_);
        return waiters_changed_.wait_for(guard, limit, [&] { return waiters_.size() >= count; });
    }

private:
    struct waiter {
        std::condition_variable* changed;
        std::mutex* mutex;
        int pins;  // notifications in progress
    };

    void release_waiters() {
        std::vector<std::list<waiter>::iterator> pinned;
        {
            std::lock_guard<std::mutex> guard(waiters_mutex_);
            for (auto each = waiters_.begin(); each != waiters_.end(); ++each) {
                ++each->pins;
                pinned.push_back(each);
            }
        }
        for (const auto& each : pinned) {
            std::lock_guard<std::mutex> waiter_guard(*each->mutex);
            each->changed->notify_all();
        }
        {
            std::lock_guard<std::mutex> guard(waiters_mutex_);
            for (const auto& each : pinned) --each->pins;
        }
        waiters_changed_.notify_all();
    }

    std::atomic<std::int64_t> wall_;
    std::atomic<std::int64_t> steady_ns_{1000000000};
    std::mutex waiters_mutex_;
    std::condition_variable waiters_changed_;
    std::list<waiter> waiters_;
};

}  // namespace tests
}  // namespace wl
