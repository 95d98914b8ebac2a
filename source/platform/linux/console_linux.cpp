#include <unistd.h>

#include <cstdio>

#include "platform/console.h"

namespace wl {
namespace platform {

bool system_stdout_is_terminal() { return isatty(STDOUT_FILENO) == 1; }

void system_write_stdout_line(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

}  // namespace platform
}  // namespace wl
