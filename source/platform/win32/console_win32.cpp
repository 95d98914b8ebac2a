#include <windows.h>
#include <io.h>

#include <cstdio>

#include "platform/console.h"
#include "platform/unicode.h"

namespace wl {
namespace platform {

bool system_stdout_is_terminal() { return _isatty(_fileno(stdout)) != 0; }

// A console is written in UTF-16, so every character shows whatever its code
// page; output sent to a file or a pipe stays UTF-8 bytes.
void system_write_stdout_line(const std::string& text) {
    const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    if (out != nullptr && out != INVALID_HANDLE_VALUE && GetConsoleMode(out, &mode)) {
        std::fflush(stdout);
        const wide_string line = unicode::utf8_to_utf16(text) + u"\r\n";
        DWORD written = 0;
        WriteConsoleW(out, line.c_str(), static_cast<DWORD>(line.size()), &written, nullptr);
        return;
    }
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

}  // namespace platform
}  // namespace wl
