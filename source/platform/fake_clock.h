#pragma once
// Test driver for the clocks: a settable wall clock and steady clock. While a
// scoped_fake_clock lives, every reader of time in the program sees it.

#include <atomic>
#include <chrono>
#include <cstdint>

#include "platform/clock.h"

namespace wl {
namespace platform {

class fake_clock : public clock_service {
public:
    explicit fake_clock(std::int64_t wall_ticks = 0) : wall_(wall_ticks) {}

    std::int64_t wall_ticks() override { return wall_.load(); }
    std::chrono::steady_clock::time_point steady_now() override {
        return std::chrono::steady_clock::time_point(std::chrono::nanoseconds(steady_ns_.load()));
    }

    void set_wall_ticks(std::int64_t ticks) { wall_.store(ticks); }
    // Moves both clocks forward (or the wall clock backward for a negative
    // amount; the steady clock never goes back).
    void advance_ticks(std::int64_t ticks) {
        wall_.fetch_add(ticks);
        if (ticks > 0) steady_ns_.fetch_add(ticks * 100);
    }
    void advance_seconds(std::int64_t seconds) { advance_ticks(seconds * 10000000); }

private:
    std::atomic<std::int64_t> wall_;
    std::atomic<std::int64_t> steady_ns_{1000000000};
};

class scoped_fake_clock : public fake_clock {
public:
    explicit scoped_fake_clock(std::int64_t wall_ticks = 0) : fake_clock(wall_ticks) { install_clock(this); }
    ~scoped_fake_clock() override { install_clock(nullptr); }
    scoped_fake_clock(const scoped_fake_clock&) = delete;
    scoped_fake_clock& operator=(const scoped_fake_clock&) = delete;
};

}  // namespace platform
}  // namespace wl
