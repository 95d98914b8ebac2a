#include <pthread.h>
#include <signal.h>
#include <time.h>

#include <atomic>
#include <mutex>

#include "platform/stop_requests.h"

namespace wl {
namespace platform {
namespace {

// SIGINT and SIGTERM are blocked in every thread (threads inherit the mask
// of the main thread, which blocks them before any other exists) and taken
// synchronously here, so no handler runs in the middle of other code.
class linux_stop_requests : public stop_request_service {
public:
    void listen() override {
        sigset_t set = signals();
        pthread_sigmask(SIG_BLOCK, &set, nullptr);
        // A signal ignored on entry (a background job of a shell) would never
        // be seen: blocked, it is taken like any other.
        signal(SIGINT, SIG_DFL);
        signal(SIGTERM, SIG_DFL);
        listening_.store(true);
    }

    bool requested() override {
        if (requested_.load()) return true;
        if (!listening_.load()) return false;
        sigset_t set = signals();
        timespec none{0, 0};
        siginfo_t info{};
        const int number = sigtimedwait(&set, &info, &none);
        if (number != SIGINT && number != SIGTERM) return false;
        {
            std::lock_guard<std::mutex> guard(mutex_);
            reason_ = number == SIGINT ? "SIGINT" : "SIGTERM";
        }
        requested_.store(true);
        return true;
    }

    std::string reason() override {
        std::lock_guard<std::mutex> guard(mutex_);
        return reason_;
    }

    void stopped() override {}

private:
    static sigset_t signals() {
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, SIGINT);
        sigaddset(&set, SIGTERM);
        return set;
    }

    std::atomic<bool> listening_{false};
    std::atomic<bool> requested_{false};
    std::mutex mutex_;
    std::string reason_;
};

}  // namespace

stop_request_service& system_stop_requests() {
    static linux_stop_requests instance;
    return instance;
}

}  // namespace platform
}  // namespace wl
