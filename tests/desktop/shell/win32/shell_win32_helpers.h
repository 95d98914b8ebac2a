#pragma once
// What the shell's tests in real windows share: the system handle of a
// window and the text of a dialog's control.
#ifdef _WIN32

#include <windows.h>

#include <string>

#include "platform/native_window.h"

namespace wl {
namespace tests {

inline HWND handle(platform::native_window window) { return reinterpret_cast<HWND>(window.value); }

inline std::wstring text_of(HWND dialog, int id) {
    wchar_t text[1024] = {};
    GetDlgItemTextW(dialog, id, text, 1024);
    return text;
}

}  // namespace tests
}  // namespace wl

#endif  // _WIN32
