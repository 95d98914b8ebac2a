#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/unicode.h"
#include "platform/system_paths.h"

namespace wl {
namespace platform {

wide_string system_temp_folder() {
    const char* variable = std::getenv("TMPDIR");
    std::string folder = (variable && *variable) ? variable : "/tmp";
    if (folder.back() != '/') folder += '/';
    return unicode::utf8_to_utf16(folder);
}

wide_string system_executable_path() {
    // The link's length is not known in advance: grow the buffer until it fits.
    for (std::size_t capacity = 256; capacity <= 65536; capacity *= 2) {
        std::string buffer(capacity, '\0');
        const ssize_t length = readlink("/proc/self/exe", &buffer[0], buffer.size());
        if (length < 0) return wide_string();
        if (static_cast<std::size_t>(length) < buffer.size()) {
            buffer.resize(static_cast<std::size_t>(length));
            return unicode::utf8_to_utf16(buffer);
        }
    }
    return wide_string();
}

}  // namespace platform
}  // namespace wl
