#include <windows.h>

#include "platform/error_text.h"
#include "platform/unicode.h"

namespace wl {
namespace platform {

std::string system_error_text(const std::error_code& error) {
    if (error.category() != std::system_category()) return error.message();
    wchar_t* buffer = nullptr;
    const DWORD units = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        static_cast<DWORD>(error.value()), 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    if (units == 0 || buffer == nullptr) return "system error " + std::to_string(error.value());
    wide_string text(reinterpret_cast<const wide_char*>(buffer), units);
    LocalFree(buffer);
    while (!text.empty() && (text.back() == u'\r' || text.back() == u'\n' || text.back() == u' ')) text.pop_back();
    return unicode::utf8_from_utf16(text);
}

}  // namespace platform
}  // namespace wl
