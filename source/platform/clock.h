#pragma once
// The process's clocks: the precise wall clock (100-ns ticks since
// 1970-01-01 UTC) and a steady clock for waits. Every reader of time goes
// through current_clock(); a test installs a fake_clock (fake_clock.h) to set both.

#include <chrono>
#include <cstdint>

namespace wl {
namespace platform {

class clock_service {
public:
    virtual ~clock_service() = default;
    // Wall clock: signed 100-ns ticks since 1970-01-01 00:00:00 UTC.
    virtual std::int64_t wall_ticks() = 0;
    // Steady clock for waits and time-outs; never jumps.
    virtual std::chrono::steady_clock::time_point steady_now() = 0;
};

// The clock the program reads: the system's unless a test installed another.
clock_service& current_clock();

// Replaces the program's clock; nullptr restores the system clock. The
// replacement must outlive its installation.
void install_clock(clock_service* replacement);

// The system clocks themselves (implemented per platform).
std::int64_t system_wall_ticks();

}  // namespace platform
}  // namespace wl
