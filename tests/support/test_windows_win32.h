#pragma once
// Top-level windows of a test's own on Windows, destroyed at the end of the
// scope, and a bounded wait for one to come to the front.
#ifdef _WIN32

#include <windows.h>

#include <vector>

namespace wl {
namespace tests {

class test_windows {
public:
    test_windows() {
        WNDCLASSW window_class{};
        window_class.lpfnWndProc = DefWindowProcW;
        window_class.hInstance = GetModuleHandleW(nullptr);
        window_class.lpszClassName = class_name;
        RegisterClassW(&window_class);  // a second registration fails harmlessly
    }
    ~test_windows() {
        for (HWND window : windows_) DestroyWindow(window);
        pump_messages();
    }
    test_windows(const test_windows&) = delete;
    test_windows& operator=(const test_windows&) = delete;

    // A visible window; with an owner, an owned pop-up such as a dialog.
    HWND create(const wchar_t* title, HWND owner = nullptr) {
        HWND window = CreateWindowExW(0, class_name, title,
                                      owner ? WS_POPUP | WS_CAPTION | WS_VISIBLE : WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                      10, 10, 200, 100, owner, nullptr, GetModuleHandleW(nullptr), nullptr);
        if (window) windows_.push_back(window);
        return window;
    }

    // False when the system kept another window in front.
    static bool bring_to_front(HWND window) {
        for (int rounds = 0; rounds < 50; ++rounds) {
            SetForegroundWindow(window);
            SetActiveWindow(window);
            pump_messages();
            if (GetForegroundWindow() == window) return true;
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        }
        return false;
    }

    static void pump_messages() {
        MSG message;
        for (int rounds = 0; rounds < 1000 && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE); ++rounds) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }

private:
    static constexpr const wchar_t* class_name = L"wendlow_test_window";
    std::vector<HWND> windows_;
};

}  // namespace tests
}  // namespace wl

#endif  // _WIN32
