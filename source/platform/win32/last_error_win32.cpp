#include <windows.h>

#include "platform/last_error.h"
#include "platform/unicode.h"

namespace wl {
namespace platform {

std::uint32_t last_error_code() { return GetLastError(); }

std::string error_code_text(std::uint32_t code) {
    if (code == 0) return std::string();
    wchar_t* buffer = nullptr;
    // FORMAT_MESSAGE_ALLOCATE_BUFFER | FROM_SYSTEM | IGNORE_INSERTS (0x1300),
    // the user's default language (0x0400).
    const DWORD units = FormatMessageW(0x1300, nullptr, code, 0x0400, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::string text;
    if (units > 0 && buffer)
        text = unicode::utf8_from_utf16(wide_string(reinterpret_cast<const wide_char*>(buffer), units));
    if (buffer) LocalFree(buffer);
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text;
}

}  // namespace platform

std::string GetLastErrorAsString() {
    const DWORD code = GetLastError();
    std::string text = platform::error_code_text(code);
    // Reading the error leaves it as it was, for the caller's next look.
    SetLastError(code);
    return text;
}

}  // namespace wl
