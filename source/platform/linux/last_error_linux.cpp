#include <errno.h>
#include <string.h>

#include "platform/last_error.h"

namespace wl {
namespace platform {

std::uint32_t last_error_code() { return static_cast<std::uint32_t>(errno); }

std::string error_code_text(std::uint32_t code) {
    if (code == 0) return std::string();
    char buffer[256] = {};
    // The GNU strerror_r gives its text, in the buffer or not.
    const char* text = strerror_r(static_cast<int>(code), buffer, sizeof buffer);
    return text ? std::string(text) : std::string();
}

}  // namespace platform

std::string GetLastErrorAsString() {
    const int saved = errno;
    std::string text = platform::error_code_text(static_cast<std::uint32_t>(saved));
    errno = saved;
    return text;
}

}  // namespace wl
