#pragma once
// Top-level windows of a test's own on Windows, destroyed at the end of the
// scope, and a bounded wait for one to come to the front; and a window with
// an address field that answers for its accessible objects.
#ifdef _WIN32

#include <windows.h>
// After windows.h:
#include <oleacc.h>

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


// Windows that answer for their window object with their standard client
// object, as a browser answers with objects of its own; wine's client
// objects list child windows, and an edit control's is editable text with
// its text as the value. Made, used and destroyed on one thread.
class accessible_windows {
public:
    accessible_windows() {
        WNDCLASSW window_class{};
        window_class.lpfnWndProc = procedure;
        window_class.hInstance = GetModuleHandleW(nullptr);
        window_class.lpszClassName = L"wendlow_accessible_test_window";
        RegisterClassW(&window_class);  // a second registration fails harmlessly
    }
    ~accessible_windows() {
        if (frame_) DestroyWindow(frame_);
        test_windows::pump_messages();
    }
    accessible_windows(const accessible_windows&) = delete;
    accessible_windows& operator=(const accessible_windows&) = delete;

    // The frame in front with an edit control holding text; null when it
    // did not come to the front.
    HWND show_edit(const wchar_t* text) {
        frame_ = CreateWindowExW(0, L"wendlow_accessible_test_window", L"Accessible browser",
                                 WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 200, 100, nullptr, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
        if (!frame_) return nullptr;
        HWND edit = CreateWindowExW(0, L"Edit", text, WS_CHILD | WS_VISIBLE, 5, 5, 180, 20, frame_, nullptr,
                                    GetModuleHandleW(nullptr), nullptr);
        if (!edit) return nullptr;
        edit_procedure_ = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrW(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(procedure)));
        return test_windows::bring_to_front(frame_) ? edit : nullptr;
    }
    HWND frame() const { return frame_; }

private:
    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM first, LPARAM second) {
        if (message == WM_GETOBJECT && static_cast<LONG>(second) == OBJID_WINDOW) {
            IAccessible* client = nullptr;
            if (SUCCEEDED(CreateStdAccessibleObject(window, OBJID_CLIENT, __uuidof(IAccessible),
                                                    reinterpret_cast<void**>(&client)))) {
                const LRESULT answer = LresultFromObject(__uuidof(IAccessible), first, client);
                client->Release();
                return answer;
            }
        }
        if (GetParent(window) && edit_procedure_) return CallWindowProcW(edit_procedure_, window, message, first, second);
        return DefWindowProcW(window, message, first, second);
    }

    static inline WNDPROC edit_procedure_ = nullptr;
    HWND frame_ = nullptr;
};

}  // namespace tests
}  // namespace wl

#endif  // _WIN32
