#include <stdlib.h>

#include <string>

#include "platform/known_folders.h"
#include "platform/unicode.h"

namespace wl {
namespace platform {

wide_string system_local_application_data_folder() {
    // The XDG base-directory rules: a relative $XDG_DATA_HOME is ignored.
    const char* data_home = getenv("XDG_DATA_HOME");
    if (data_home && data_home[0] == '/') return unicode::utf8_to_utf16(data_home);
    const char* home = getenv("HOME");
    if (home && home[0] != '\0') return unicode::utf8_to_utf16(std::string(home) + "/.local/share");
    return wide_string();
}

}  // namespace platform
}  // namespace wl
