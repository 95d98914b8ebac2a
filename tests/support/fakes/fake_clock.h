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
        // The waiter is listed before it looks at the time, and the clock
        // notifies under the waiter's own mutex: a move of the clock between
        // the look and the wait cannot be missed. The waiter's mutex is
        // never held while the list's is taken, so the two never deadlock.
        lock.unlock();
        std::list<waiter>::iterator self;
        {
            std::lock_guard<std::mutex> guard(waiters_mutex_);
            self = waiters_.insert(waiters_.end(), waiter{&changed, lock.mutex()});
        }
        waiters_changed_.notify_all();
        lock.lock();
        // The caller's lock was free while the waiter was listed, so the
        // caller's own condition (a wake of platform/wait.h) may have changed
        // unseen: the wait is cut into short real-time slices, after each of
        // which the caller looks again. Time itself still moves only when
        // the test moves it.
        if (steady_now() < deadline) changed.wait_for(lock, std::chrono::milliseconds(20));
        lock.unlock();
        {
            std::lock_guard<std::mutex> guard(waiters_mutex_);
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
    };

    void release_waiters() {
        std::lock_guard<std::mutex> guard(waiters_mutex_);
        for (waiter& each : waiters_) {
            std::lock_guard<std::mutex> waiter_guard(*each.mutex);
            each.changed->notify_all();
        }
    }

    std::atomic<std::int64_t> wall_;
    std::atomic<std::int64_t> steady_ns_{1000000000};
    std::mutex waiters_mutex_;
    std::condition_variable waiters_changed_;
    std::list<waiter> waiters_;
};

}  // namespace tests
}  // namespace wl
