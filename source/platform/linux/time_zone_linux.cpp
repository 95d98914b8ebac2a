#include <stdlib.h>

#include <fstream>
#include <string>

#include "platform/unicode.h"
#include "platform/time_zone.h"

namespace wl {
namespace platform {
namespace {

std::string trimmed(std::string text) {
    const char* const blanks = " \t\r\n\v\f";
    const std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos) return std::string();
    const std::size_t last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

}  // namespace

wide_string system_time_zone_key_name() {
    // POSIX lets TZ name a zone file as ":Area/City".
    const char* zone = getenv("TZ");
    if (zone && zone[0] != '\0') {
        std::string name = zone;
        if (name[0] == ':') name.erase(0, 1);
        name = trimmed(name);
        if (!name.empty()) return unicode::utf8_to_utf16(name);
    }
    std::ifstream file("/etc/timezone");
    std::string line;
    if (file && std::getline(file, line)) return unicode::utf8_to_utf16(trimmed(line));
    return wide_string();
}

}  // namespace platform
}  // namespace wl
