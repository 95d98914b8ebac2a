#pragma once
// The pauses between tries of a busy file, for tests: none takes any time;
// each is recorded, and the test may have something happen at a chosen
// pause (the other program lets go of the file).
//
//     wl::tests::installed<wl::tests::fake_busy_retry_pause> pauses;
//     pauses.at_pause(1, [&] { CloseHandle(held); });

#include <chrono>
#include <functional>
#include <mutex>
#include <vector>

#include "platform/busy_retry.h"

namespace wl {
namespace tests {

class fake_busy_retry_pause : public platform::busy_retry_pause_service {
public:
    using service = platform::busy_retry_pause_service;

    void pause(std::chrono::milliseconds time) override {
        std::function<void()> action;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            pauses_.push_back(time);
            if (static_cast<int>(pauses_.size()) == action_at_) action = action_;
        }
        if (action) action();
    }

    // Driver: runs `action` during the count-th pause (1 for the first).
    void at_pause(int count, std::function<void()> action) {
        std::lock_guard<std::mutex> lock(mutex_);
        action_at_ = count;
        action_ = std::move(action);
    }
    std::vector<std::chrono::milliseconds> pauses() {
        std::lock_guard<std::mutex> lock(mutex_);
        return pauses_;
    }

private:
    std::mutex mutex_;
    std::vector<std::chrono::milliseconds> pauses_;
    int action_at_ = 0;
    std::function<void()> action_;
};

}  // namespace tests
}  // namespace wl
