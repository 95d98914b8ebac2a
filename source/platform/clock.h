#pragma once
// The process's clocks: the precise wall clock (100-ns ticks since
// 1970-01-01 UTC) and a steady clock for waits. Every reader of time goes
// through current_clock(), and every wait for time to pass goes through the
// same service (see wait.h), so a fake clock in a test both sets the time
// and releases the waits that its time has reached.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "platform/service_slot.h"

namespace wl {
namespace platform {

class clock_service {
public:
    using steady_time = std::chrono::steady_clock::time_point;

    virtual ~clock_service() = default;
    // Wall clock: signed 100-ns ticks since 1970-01-01 00:00:00 UTC.
    virtual std::int64_t wall_ticks() = 0;
    // Steady clock for waits and time-outs; never jumps.
    virtual steady_time steady_now() = 0;
    // Blocks on `changed` (with `lock` held on entry and on return) until it
    // is notified or this clock's steady time reaches `deadline`. It may
    // return early: callers check their condition and the time again.
    virtual void block_until(std::condition_variable& changed, std::unique_lock<std::mutex>& lock,
                             steady_time deadline) = 0;
};

// The clock the program reads: the system's unless a test installed another.
inline clock_service& current_clock() { return service_slot<clock_service>::current(); }

// The system's wall clock itself (implemented per platform).
std::int64_t system_wall_ticks();

}  // namespace platform
}  // namespace wl
