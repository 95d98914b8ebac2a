#pragma once
// A wait that a loop's owner can cut short: a worker sleeps until its next
// pass is due or until it is woken (to stop, or to run at once). The time is
// the program's steady clock, so under a fake clock the wait ends when a
// test moves the clock past the deadline, never by real time passing.

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "platform/clock.h"

namespace wl {
namespace platform {

class wait_signal {
public:
    using steady_time = clock_service::steady_time;

    // Blocks until wake() or until the steady clock reaches deadline. True
    // when woken; the wake is then used up.
    bool wait_until(steady_time deadline);
    bool wait_for(std::chrono::nanoseconds duration);

    // Ends the current wait, or the next one at once when nobody waits.
    void wake();

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool woken_ = false;
};

}  // namespace platform
}  // namespace wl
