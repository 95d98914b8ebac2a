#pragma once
// What the dialogs' back end keeps per window, shared with the other window
// back ends of this folder: the notification area tells it which message is
// a window's tray callback.
#include <windows.h>

#include <cstdint>
#include <string>

#include "platform/wide_text.h"

namespace wl {
namespace platform {
namespace win32 {

void set_tray_callback(HWND window, std::uint32_t message);

// UTF-8 to the system's wide text and back.
std::wstring wide(const std::string& text);
std::string narrow(const wchar_t* text, std::size_t length);

}  // namespace win32
}  // namespace platform
}  // namespace wl
