#include <windows.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <utility>

#include "platform/stop_requests.h"

namespace wl {
namespace platform {
namespace {

std::atomic<bool> requested_flag{false};
std::atomic<DWORD> request_kind{0};
// Set by stopped(); a closing console waits for it (the system ends the
// process some seconds after the handler returns from such an event).
HANDLE stop_finished = nullptr;

// The loop's wake; called under its mutex, so a removed one is never called.
std::mutex& wake_mutex() {
    static std::mutex* mutex = new std::mutex;  // the handler may run at exit
    return *mutex;
}
std::function<void()>& wake_function() {
    static std::function<void()>* wake = new std::function<void()>;
    return *wake;
}
void call_wake() {
    std::lock_guard<std::mutex> guard(wake_mutex());
    if (wake_function()) wake_function()();
}

// Runs on a thread of its own that the system starts for each event.
BOOL WINAPI console_handler(DWORD kind) {
    request_kind.store(kind);
    requested_flag.store(true);
    call_wake();
    if (kind == CTRL_CLOSE_EVENT || kind == CTRL_LOGOFF_EVENT || kind == CTRL_SHUTDOWN_EVENT) {
        if (stop_finished) WaitForSingleObject(stop_finished, 4500);
    }
    return TRUE;
}

class win32_stop_requests : public stop_request_service {
public:
    void listen() override {
        if (!stop_finished) stop_finished = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        SetConsoleCtrlHandler(console_handler, TRUE);
    }
    bool requested() override { return requested_flag.load(); }
    std::string reason() override {
        if (!requested_flag.load()) return std::string();
        switch (request_kind.load()) {
            case CTRL_C_EVENT: return "Ctrl+C";
            case CTRL_BREAK_EVENT: return "Ctrl+Break";
            case CTRL_CLOSE_EVENT: return "console close";
            case CTRL_LOGOFF_EVENT: return "sign-out";
            case CTRL_SHUTDOWN_EVENT: return "shut-down";
            default: return "console event";
        }
    }
    void stopped() override {
        if (stop_finished) SetEvent(stop_finished);
    }
    void wake_on_request(std::function<void()> wake) override {
        {
            std::lock_guard<std::mutex> guard(wake_mutex());
            wake_function() = std::move(wake);
        }
        if (requested_flag.load()) call_wake();
    }
};

}  // namespace

stop_request_service& system_stop_requests() {
    static win32_stop_requests instance;
    return instance;
}

}  // namespace platform
}  // namespace wl
