// What Windows does to a program when the user signs out, for the session-end
// test of the real client under wine:
//   session_end_helper window TITLE SECONDS   a window of its own in front, for
//                                             the client to track, for SECONDS;
//                                             its title is TITLE and a number
//                                             that grows every 4 s, and the
//                                             pointer moves as a user's does
//   session_end_helper end-session            the sign-out's messages to the
//                                             client's Assistant window, once a
//                                             line arrives on standard input
// Each step prints one line when done; exit code 0 when it went as asked.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

#include "support/present_user_win32.h"

namespace {

int show_window(const wchar_t* title, int seconds) {
    WNDCLASSW window_class{};
    window_class.lpfnWndProc = DefWindowProcW;
    window_class.hInstance = GetModuleHandleW(nullptr);
    window_class.lpszClassName = L"session_end_helper";
    RegisterClassW(&window_class);
    HWND window = CreateWindowExW(0, window_class.lpszClassName, title, WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40,
                                  400, 200, nullptr, nullptr, window_class.hInstance, nullptr);
    if (!window) return 1;
    std::printf("window shown\n");
    std::fflush(stdout);
    const DWORD started = GetTickCount();
    const DWORD until = started + static_cast<DWORD>(seconds) * 1000;
    int shown_number = 0;
    while (GetTickCount() < until) {
        // A new title every 4 s: the client completes a record at each.
        const int number = static_cast<int>((GetTickCount() - started) / 4000) + 1;
        if (number != shown_number) {
            shown_number = number;
            SetWindowTextW(window, (std::wstring(title) + L" " + std::to_wstring(number)).c_str());
            std::printf("title %d\n", number);
            std::fflush(stdout);
        }
        // Kept in front: the client tracks the window in front. The pointer
        // moves a pixel there and back, as a user at the machine would, so
        // the client does not take the screen for an absent user's.
        SetForegroundWindow(window);
        wl::tests::nudge_pointer();
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
        Sleep(100);
    }
    DestroyWindow(window);
    return 0;
}

int end_session() {
    HWND assistant = nullptr;
    for (int tries = 0; tries < 200 && !assistant; ++tries) {
        assistant = FindWindowW(L"#32770", L"Wendlow Assistant");
        if (!assistant) Sleep(50);
    }
    if (!assistant) {
        std::printf("no Assistant window\n");
        return 1;
    }
    // Found: the test says when (wine takes a while to start a program).
    std::printf("ready\n");
    std::fflush(stdout);
    char line[16];
    if (!std::fgets(line, sizeof line, stdin)) return 1;
    std::printf("sending\n");
    std::fflush(stdout);
    DWORD_PTR agreed = 0;
    if (!SendMessageTimeoutW(assistant, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_NORMAL, 5000, &agreed)) {
        std::printf("the query went unanswered\n");
        return 1;
    }
    DWORD_PTR ignored = 0;
    const DWORD started = GetTickCount();
    if (!SendMessageTimeoutW(assistant, WM_ENDSESSION, agreed ? TRUE : FALSE, ENDSESSION_LOGOFF, SMTO_NORMAL, 10000,
                             &ignored)) {
        std::printf("the end went unanswered\n");
        return 1;
    }
    std::printf("ended agreed=%d in %lu ms\n", agreed ? 1 : 0, static_cast<unsigned long>(GetTickCount() - started));
    return agreed ? 0 : 1;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc == 4 && std::wcscmp(argv[1], L"window") == 0) return show_window(argv[2], _wtoi(argv[3]));
    if (argc == 2 && std::wcscmp(argv[1], L"end-session") == 0) return end_session();
    std::printf("usage: session_end_helper window TITLE SECONDS | end-session\n");
    return 2;
}
