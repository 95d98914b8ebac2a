#pragma once
// One worker thread of the daemon with what stops or wakes it: the thread,
// its stop flag and its wake signal. The thread's waits end early when the
// slot is stopped or woken; a stop stays (every later wait returns at once),
// a wake is used up by the wait it ends. Waits run on the program's steady
// clock (platform/wait.h), so a fake clock in a test releases them.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "WLCore/noncopyable.h"
#include "WLCore/wl_time.h"
#include "platform/wait.h"

namespace wl {

class worker_slot : public noncopyable {
public:
    worker_slot() = default;
    // A thread still running here at destruction is a fault of the owner;
    // it is waited for rather than left to end the process.
    ~worker_slot();

    // Starts the thread on `body`. Throws std::system_error when the system
    // refuses to create it. The slot then counts as running until `body`
    // returns.
    void start(std::function<void()> body);

    // Waits `ticks` (100 ns each; zero or less: no wait) or until the slot is
    // stopped or woken; true unless the slot is stopped.
    bool wait_for_interval(duration ticks);

    // Sets the stop flag and ends the current wait.
    void stop();
    // Ends the current wait (or the next one, when the thread is busy) once.
    void wake();
    bool stop_requested() const { return stop_.load(); }

    // Waits until the thread's body has returned, at most `limit` on the
    // program's steady clock, then joins it: true. False when the body is still running at
    // the limit; the thread is left running then and the slot forgets it.
    bool join_within(std::chrono::milliseconds limit);
    // Waits until the thread's body has returned, at most `limit` on the
    // program's steady clock; true when it has. The thread is neither
    // joined nor forgotten (join_within does that).
    bool wait_until_ended(std::chrono::milliseconds limit);
    bool running() const { return running_.load(); }
    bool started() const { return thread_.joinable(); }

private:
    std::thread thread_;
    platform::wait_signal signal_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> running_{false};
    // Told when the body returns (join_within waits on it for a bounded
    // time: a thread that does not end must not hold up the stop forever).
    std::mutex finished_mutex_;
    std::condition_variable finished_;
};

// The wait of the scanning loop after a scan at wall time `now`: to just
// after the next whole multiple of `interval` since 1970 (a quarter of the
// interval after it, at most 20 ms). A non-positive interval gives itself
// (no wait).
duration scan_wait(duration interval, time_point now);

// now + ticks on the steady clock, saturating at the largest time point;
// the current time for zero or less.
platform::wait_signal::steady_time steady_deadline(platform::wait_signal::steady_time now, duration ticks);

}  // namespace wl
