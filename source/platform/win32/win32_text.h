#pragma once
// Texts between the Windows back ends and the rest of the program: the
// system's UTF-16 (wchar_t) and the program's UTF-8, and the system's own
// message for an error code. For the back ends' own use.

#include <windows.h>

#include <cwchar>
#include <string>
#include <system_error>

#include "platform/error_text.h"
#include "platform/unicode.h"

namespace wl {
namespace platform {
namespace win32 {

inline std::string utf8(const wchar_t* text, std::size_t length) {
    return unicode::utf8_from_utf16(wide_string(reinterpret_cast<const char16_t*>(text), length));
}
inline std::string utf8(const wchar_t* text) { return text ? utf8(text, std::wcslen(text)) : std::string(); }

inline std::wstring wide(const std::string& text) {
    const wide_string converted = unicode::utf8_to_utf16(text);
    return std::wstring(reinterpret_cast<const wchar_t*>(converted.data()), converted.size());
}

// The system's message for an error code (trailing line breaks and blanks
// cut); empty for 0.
inline std::string error_text(DWORD error) {
    if (error == 0) return std::string();
    return system_error_text(std::error_code(static_cast<int>(error), std::system_category()));
}
inline std::string last_error_text() { return error_text(GetLastError()); }

}  // namespace win32
}  // namespace platform
}  // namespace wl
