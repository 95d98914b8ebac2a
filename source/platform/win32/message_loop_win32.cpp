// The UI thread's message loop over user32.
#include <windows.h>

#include <algorithm>

#include "platform/message_loop.h"
#include "platform/win32/window_records_win32.h"

namespace wl {
namespace platform {
namespace {

HWND handle(native_window window) { return reinterpret_cast<HWND>(window.value); }

MSG system_message(const window_message& message) {
    MSG system{};
    system.hwnd = handle(message.window);
    system.message = message.number;
    system.wParam = message.wparam;
    system.lParam = message.lparam;
    system.time = message.time;
    system.pt.x = message.pointer_x;
    system.pt.y = message.pointer_y;
    return system;
}

class win32_message_loop : public message_loop_service {
public:
    bool take_message(window_message& message) override {
        MSG system{};
        if (!PeekMessageW(&system, nullptr, 0, 0, PM_REMOVE)) return false;
        message.window = native_window{reinterpret_cast<std::uintptr_t>(system.hwnd)};
        message.number = system.message;
        message.wparam = system.wParam;
        message.lparam = system.lParam;
        message.time = system.time;
        message.pointer_x = system.pt.x;
        message.pointer_y = system.pt.y;
        return true;
    }

    bool is_dialog_message(native_window dialog, const window_message& message) override {
        MSG system = system_message(message);
        return IsDialogMessageW(handle(dialog), &system) != FALSE;
    }

    void translate_and_dispatch(const window_message& message) override {
        MSG system = system_message(message);
        TranslateMessage(&system);
        DispatchMessageW(&system);
    }

    void wait_for_input(std::chrono::milliseconds input_bound, steady_time work_due) override {
        const auto until_work = std::chrono::duration_cast<std::chrono::milliseconds>(work_due - current_clock().steady_now());
        const auto bound = std::max(std::chrono::milliseconds(0), std::min(input_bound, until_work));
        // Every input class, pointer and touch included; MWMO_INPUTAVAILABLE
        // returns at once for input that is already waiting.
        MsgWaitForMultipleObjectsEx(0, nullptr, static_cast<DWORD>(bound.count()), QS_ALLINPUT | QS_POINTER | QS_TOUCH,
                                    MWMO_INPUTAVAILABLE);
    }

    void answer_sent_messages() override {
        // A look at the queue handles the sent messages waiting first; this
        // one asks for no other kind, so nothing posted is taken or run.
        MSG message;
        PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }

    void post_quit(int code) override { PostQuitMessage(code); }

    bool post_message(native_window window, std::uint32_t number, std::uintptr_t wparam,
                      std::intptr_t lparam) override {
        return PostMessageW(handle(window), number, wparam, lparam) != FALSE;
    }

    std::uint32_t register_message(const std::string& name) override {
        if (name.empty()) return 0;
        return RegisterWindowMessageW(win32::wide(name).c_str());
    }

    bool set_timer(native_window window, std::uintptr_t id, std::chrono::milliseconds period) override {
        const auto elapse = static_cast<UINT>(std::clamp<long long>(period.count(), USER_TIMER_MINIMUM, USER_TIMER_MAXIMUM));
        return SetTimer(handle(window), id, elapse, nullptr) != 0;
    }

    bool kill_timer(native_window window, std::uintptr_t id) override {
        return KillTimer(handle(window), id) != FALSE;
    }

    std::uint64_t tick_count() override {
        // The system's counter, unless a test moves time with a clock of its own.
        if (&current_clock() == &service_slot<clock_service>::system()) return GetTickCount64();
        return steady_tick_count();
    }
};

}  // namespace

message_loop_service& system_message_loop() {
    static win32_message_loop instance;
    return instance;
}

}  // namespace platform
}  // namespace wl
