// What a user does to the running Windows client, for the end-to-end tests
// under wine (driven by posted messages, as the system delivers a menu's
// choice or a button's press):
//   client_helper command ID          the command ID (a tray menu item) posted
//                                     to the client's Assistant window once a
//                                     line arrives on standard input (it says
//                                     "ready" when it found the window: wine
//                                     takes a while to start a program)
//   client_helper answer CAPTION ok|cancel
//                                     the message box with that caption, once it
//                                     shows: its text printed, then the button
//                                     pressed
// Each step prints one line when done; exit code 0 when it went as asked.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

// A dialog-class window with the caption, within about 60 s.
HWND find_dialog(const wchar_t* caption) {
    for (int tries = 0; tries < 1200; ++tries) {
        if (HWND found = FindWindowW(L"#32770", caption)) return found;
        Sleep(50);
    }
    return nullptr;
}

std::string utf8(const std::wstring& text) {
    if (text.empty()) return std::string();
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                         nullptr);
    std::string converted(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &converted[0], size, nullptr, nullptr);
    return converted;
}

int post_command(int id) {
    HWND assistant = find_dialog(L"Wendlow Assistant");
    if (!assistant) {
        std::printf("no Assistant window\n");
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    char line[16];
    if (!std::fgets(line, sizeof line, stdin)) return 1;
    if (!PostMessageW(assistant, WM_COMMAND, MAKEWPARAM(id, 0), 0)) {
        std::printf("not posted: error %lu\n", static_cast<unsigned long>(GetLastError()));
        return 1;
    }
    std::printf("posted %d\n", id);
    return 0;
}

int answer_box(const wchar_t* caption, bool ok) {
    HWND box = find_dialog(caption);
    if (!box) {
        std::printf("no box\n");
        return 1;
    }
    // A message box's text is its static control 0xFFFF.
    wchar_t text[2048] = {};
    GetDlgItemTextW(box, 0xFFFF, text, static_cast<int>(sizeof text / sizeof text[0]));
    std::printf("box: %s\n", utf8(text).c_str());
    std::fflush(stdout);
    if (!PostMessageW(box, WM_COMMAND, MAKEWPARAM(ok ? IDOK : IDCANCEL, BN_CLICKED), 0)) {
        std::printf("not answered: error %lu\n", static_cast<unsigned long>(GetLastError()));
        return 1;
    }
    std::printf("answered %s\n", ok ? "ok" : "cancel");
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    int code = 2;
    if (argc == 3 && std::wcscmp(argv[1], L"command") == 0) {
        code = post_command(_wtoi(argv[2]));
    } else if (argc == 4 && std::wcscmp(argv[1], L"answer") == 0 &&
               (std::wcscmp(argv[3], L"ok") == 0 || std::wcscmp(argv[3], L"cancel") == 0)) {
        code = answer_box(argv[2], std::wcscmp(argv[3], L"ok") == 0);
    } else {
        std::printf("usage: client_helper command ID | answer CAPTION ok|cancel\n");
    }
    std::fflush(stdout);
    return code;
}
