#pragma once
// When a shell's loop runs the next UI tick: once 250 ms have passed on the
// steady clock since the previous one. Each loop keeps one and asks it, with
// the time it read, whether a tick is due; between ticks it sleeps until
// next_due() (or until its own input arrives). A loop that fell behind runs
// one tick, never a burst of ticks to catch up. A loop keeps one more for
// each other periodic step (the launch-URI mailbox's read every second).

#include <chrono>

#include "platform/clock.h"

namespace wl {

class tick_rhythm {
public:
    using steady_time = platform::clock_service::steady_time;
    static constexpr std::chrono::milliseconds interval{250};

    // The first tick is due at once.
    explicit tick_rhythm(steady_time now, std::chrono::milliseconds every = interval) : next_(now), every_(every) {}

    // True when a tick is due at `now`; the next one is then due a whole
    // interval later.
    bool due(steady_time now) {
        if (now < next_) return false;
        next_ = now + every_;
        return true;
    }
    steady_time next_due() const { return next_; }

private:
    steady_time next_;
    std::chrono::milliseconds every_;
};

}  // namespace wl
