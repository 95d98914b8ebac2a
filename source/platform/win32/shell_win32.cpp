// The shell's small services over shell32, user32 and winmm.
#include <windows.h>
#include <mmsystem.h>
#include <objbase.h>
#include <shellapi.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/last_error.h"
#include "platform/shell.h"
#include "platform/win32/system_library_win32.h"
#include "platform/win32/window_records_win32.h"

namespace wl {
namespace platform {
namespace {

// A program of the Windows folder by its full path, never found through the
// search path (where a file of the same name in the current folder would win).
std::wstring windows_program(bool system_folder, const wchar_t* name) {
    wchar_t folder[MAX_PATH] = {};
    const UINT length = system_folder ? GetSystemDirectoryW(folder, MAX_PATH) : GetWindowsDirectoryW(folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return std::wstring();
    return std::wstring(folder, length) + L"\\" + name;
}

class win32_shell : public shell_service {
public:
    open_report open_address(const std::string& address) override {
        open_report report;
        if (!is_openable_web_address(address)) {
            report.refused = true;
            return report;
        }
        const HRESULT initialised = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
        report.com_result = static_cast<std::int32_t>(initialised);
        report.com_initialized = SUCCEEDED(initialised);

        const std::wstring target = win32::wide(address);
        const std::wstring empty;
        const std::wstring rundll32 = windows_program(true, L"rundll32.exe");
        const std::wstring handler = L"url.dll,FileProtocolHandler " + target;
        struct attempt {
            const wchar_t* operation;
            const wchar_t* file;
            const wchar_t* parameters;
        };
        const attempt attempts[5] = {
            {L"open", target.c_str(), empty.c_str()},
            {L"open", target.c_str(), nullptr},
            {L"open", rundll32.c_str(), handler.c_str()},
            {nullptr, target.c_str(), empty.c_str()},
            {nullptr, target.c_str(), nullptr},
        };
        for (std::size_t at = 0; at < 5; ++at) {
            if (at == 2 && rundll32.empty()) continue;
            const HINSTANCE result =
                ShellExecuteW(nullptr, attempts[at].operation, attempts[at].file, attempts[at].parameters, nullptr,
                              SW_SHOWNORMAL);
            open_attempt tried;
            tried.name = open_attempt_names[at];
            tried.result = reinterpret_cast<std::intptr_t>(result);
            if (!tried.succeeded()) tried.error_text = GetLastErrorAsString();
            report.attempts.push_back(tried);
            if (tried.succeeded()) break;
        }
        if (report.com_initialized) CoUninitialize();
        return report;
    }

    bool open_folder(const std::string& path) override {
        std::wstring folder = win32::wide(path);
        // A quote would end the path inside the command line; Windows paths
        // never hold one.
        if (folder.empty() || folder.find(L'"') != std::wstring::npos) return false;
        std::replace(folder.begin(), folder.end(), L'/', L'\\');
        const std::wstring explorer = windows_program(false, L"explorer.exe");
        if (explorer.empty()) return false;
        // Quoted: a folder name with a blank or a comma is one argument.
        const std::wstring parameters = L"\"" + folder + L"\"";
        const HINSTANCE result =
            ShellExecuteW(nullptr, L"open", explorer.c_str(), parameters.c_str(), nullptr, SW_SHOWNORMAL);
        return reinterpret_cast<std::intptr_t>(result) > 32;
    }

    void show_message_box(const std::string& text, const std::string& caption) override {
        MessageBoxW(nullptr, win32::wide(text).c_str(), win32::wide(caption).c_str(), MB_OK | MB_TOPMOST | MB_TASKMODAL);
    }

    bool show_confirm_box(const std::string& text, const std::string& caption) override {
        return MessageBoxW(nullptr, win32::wide(text).c_str(), win32::wide(caption).c_str(),
                           MB_OKCANCEL | MB_TOPMOST | MB_TASKMODAL) == IDOK;
    }

    bool set_clipboard_text(const std::string& text) override {
        const std::wstring wide = win32::wide(text);
        if (!OpenClipboard(nullptr)) return false;
        bool handed_over = false;
        if (EmptyClipboard()) {
            const std::size_t bytes = (wide.size() + 1) * sizeof(wchar_t);
            HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes);
            if (block) {
                if (void* memory = GlobalLock(block)) {
                    std::memcpy(memory, wide.c_str(), bytes);
                    GlobalUnlock(block);
                    // The block is the clipboard's once it took it.
                    handed_over = SetClipboardData(CF_UNICODETEXT, block) != nullptr;
                }
                if (!handed_over) GlobalFree(block);
            }
        }
        CloseClipboard();
        return handed_over;
    }

    std::optional<std::string> clipboard_text() override {
        if (!OpenClipboard(nullptr)) return std::nullopt;
        std::optional<std::string> text;
        if (HANDLE block = GetClipboardData(CF_UNICODETEXT)) {
            if (const auto* memory = static_cast<const wchar_t*>(GlobalLock(block))) {
                const std::size_t limit = GlobalSize(block) / sizeof(wchar_t);
                std::size_t length = 0;
                while (length < limit && memory[length] != L'\0') ++length;
                text = win32::narrow(memory, length);
                GlobalUnlock(block);
            }
        }
        CloseClipboard();
        return text;
    }

    bool play_sound_file(const std::string& path) override {
        // winmm is not a known DLL: from the system folder only.
        using play_function = BOOL(WINAPI*)(LPCWSTR, HMODULE, DWORD);
        const auto play = win32::system_function<play_function>(L"winmm.dll", "PlaySoundW");
        if (!play) return false;
        return play(win32::wide(path).c_str(), nullptr, SND_FILENAME | SND_ASYNC | SND_NODEFAULT) != FALSE;
    }
};

}  // namespace

shell_service& system_shell() {
    static win32_shell instance;
    return instance;
}

}  // namespace platform
}  // namespace wl
