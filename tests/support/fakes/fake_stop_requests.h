#pragma once
// The system's stop requests for tests: nothing listens to the system; the
// test asks for the stop.
//
//     wl::tests::installed<wl::tests::fake_stop_requests> stops;
//     stops.request("SIGTERM");

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <utility>

#include "platform/stop_requests.h"

namespace wl {
namespace tests {

class fake_stop_requests : public platform::stop_request_service {
public:
    using service = platform::stop_request_service;

    void listen() override { listening_.store(true); }
    bool requested() override { return requested_.load(); }
    std::string reason() override {
        std::lock_guard<std::mutex> guard(mutex_);
        return reason_;
    }
    void stopped() override { stopped_.store(true); }
    void wake_on_request(std::function<void()> wake) override {
        std::lock_guard<std::mutex> guard(wake_mutex_);
        wake_ = std::move(wake);
        if (requested_.load() && wake_) wake_();
    }

    // Driver: a request, from the calling thread (which then calls the wake).
    void request(const std::string& why) {
        {
            std::lock_guard<std::mutex> guard(mutex_);
            reason_ = why;
        }
        requested_.store(true);
        std::lock_guard<std::mutex> guard(wake_mutex_);
        if (wake_) wake_();
    }
    bool has_wake() {
        std::lock_guard<std::mutex> guard(wake_mutex_);
        return static_cast<bool>(wake_);
    }
    bool listening() const { return listening_.load(); }
    bool was_stopped() const { return stopped_.load(); }

private:
    std::atomic<bool> listening_{false};
    std::atomic<bool> requested_{false};
    std::atomic<bool> stopped_{false};
    std::mutex mutex_;
    std::string reason_;
    std::mutex wake_mutex_;
    std::function<void()> wake_;
};

}  // namespace tests
}  // namespace wl
