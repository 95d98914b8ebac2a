#include <io.h>

#include <cstdio>

#include "platform/console.h"

namespace wl {
namespace platform {

bool system_stdout_is_terminal() { return _isatty(_fileno(stdout)) != 0; }

// The bytes are UTF-8 as given; a console with another code page shows
// non-ASCII text garbled, which a log line in the debug log does not.
void system_write_stdout_line(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

}  // namespace platform
}  // namespace wl
