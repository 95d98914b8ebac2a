#pragma once
// The system's stop requests for tests: nothing listens to the system; the
// test asks for the stop.
//
//     wl::tests::installed<wl::tests::fake_stop_requests> stops;
//     stops.request("SIGTERM");

#include <atomic>
#include <mutex>
#include <string>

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

    // Driver.
    void request(const std::string& why) {
        {
            std::lock_guard<std::mutex> guard(mutex_);
            reason_ = why;
        }
        requested_.store(true);
    }
    bool listening() const { return listening_.load(); }
    bool was_stopped() const { return stopped_.load(); }

private:
    std::atomic<bool> listening_{false};
    std::atomic<bool> requested_{false};
    std::atomic<bool> stopped_{false};
    std::mutex mutex_;
    std::string reason_;
};

}  // namespace tests
}  // namespace wl
