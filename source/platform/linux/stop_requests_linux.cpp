#include <pthread.h>
#include <signal.h>
#include <time.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>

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
        // The waiting thread takes every request sent to the process.
        if (!listening_.load() || watching_.load()) return false;
        sigset_t set = signals();
        timespec none{0, 0};
        siginfo_t info{};
        return take(sigtimedwait(&set, &info, &none));
    }

    std::string reason() override {
        std::lock_guard<std::mutex> guard(mutex_);
        return reason_;
    }

    void stopped() override {}

    void wake_on_request(std::function<void()> wake) override {
        {
            std::lock_guard<std::mutex> guard(mutex_);
            wake_ = std::move(wake);
            // The signals stay blocked in the waiting thread too: without
            // listen() they would end the process as before.
            if (listening_.load() && !watching_.load()) {
                watching_.store(true);
                // It waits for as long as the process lives; nothing it
                // touches is destroyed before the process ends.
                std::thread([this] { watch(); }).detach();
            }
        }
        if (requested_.load()) call_wake();
    }

private:
    static sigset_t signals() {
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, SIGINT);
        sigaddset(&set, SIGTERM);
        return set;
    }

    // Records a signal taken by either reader; true for a request.
    bool take(int number) {
        if (number != SIGINT && number != SIGTERM) return requested_.load();
        {
            std::lock_guard<std::mutex> guard(mutex_);
            if (reason_.empty()) reason_ = number == SIGINT ? "SIGINT" : "SIGTERM";
        }
        requested_.store(true);
        call_wake();
        return true;
    }

    // Under the mutex, so that once a wake is replaced or removed it is no
    // longer being called.
    void call_wake() {
        std::lock_guard<std::mutex> guard(mutex_);
        if (wake_) wake_();
    }

    // Sleeps in the kernel until a signal comes: no time-out, no polling.
    void watch() {
        const sigset_t set = signals();
        for (;;) {
            siginfo_t info{};
            take(sigwaitinfo(&set, &info));
        }
    }

    std::atomic<bool> listening_{false};
    std::atomic<bool> requested_{false};
    std::mutex mutex_;
    std::string reason_;
    std::function<void()> wake_;
    std::atomic<bool> watching_{false};
};

}  // namespace

stop_request_service& system_stop_requests() {
    // Never destroyed: the waiting thread may use it until the process ends.
    static linux_stop_requests* instance = new linux_stop_requests;
    return *instance;
}

}  // namespace platform
}  // namespace wl
