#pragma once
// The idle time for tests: settable tick counts.
//
//     wl::tests::installed<wl::tests::fake_idle> idle;
//     idle.set_idle_milliseconds(301000);

#include <atomic>
#include <cstdint>

#include "platform/idle.h"

namespace wl {
namespace tests {

class fake_idle : public platform::idle_service {
public:
    using service = platform::idle_service;

    bool last_input_tick(std::uint32_t& tick) override {
        if (!available_.load()) return false;
        tick = last_input_.load();
        return true;
    }
    std::uint32_t tick_count() override { return now_.load(); }

    void set_tick_count(std::uint32_t now) { now_.store(now); }
    void set_last_input_tick(std::uint32_t tick) { last_input_.store(tick); }
    // The last input that many milliseconds before the current tick count
    // (wrapping like the system's counter).
    void set_idle_milliseconds(std::uint32_t milliseconds) { last_input_.store(now_.load() - milliseconds); }
    // Whether the system can tell the last input at all.
    void set_available(bool available) { available_.store(available); }

private:
    std::atomic<std::uint32_t> now_{100000};
    std::atomic<std::uint32_t> last_input_{100000};
    std::atomic<bool> available_{true};
};


}  // namespace tests
}  // namespace wl
