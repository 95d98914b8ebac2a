#include "platform/shell.h"

#include <cstddef>

namespace wl {
namespace platform {

shell_service& system_shell();

template <>
shell_service& service_slot<shell_service>::system() {
    return system_shell();
}

const char* const open_attempt_names[5] = {
    "open with empty param", "open with null param", "rundll32 with empty param", "null with empty param",
    "null with null param"};

namespace {

bool starts_with_ignoring_case(const std::string& text, const char* prefix) {
    std::size_t at = 0;
    for (; prefix[at] != '\0'; ++at) {
        if (at >= text.size()) return false;
        char letter = text[at];
        if (letter >= 'A' && letter <= 'Z') letter = static_cast<char>(letter - 'A' + 'a');
        if (letter != prefix[at]) return false;
    }
    return true;
}

}  // namespace

bool is_openable_web_address(const std::string& address) {
    std::size_t host_start = 0;
    if (starts_with_ignoring_case(address, "https://")) {
        host_start = 8;
    } else if (starts_with_ignoring_case(address, "http://")) {
        host_start = 7;
    } else {
        return false;
    }
    // A host, not straight away a path, query or fragment.
    if (host_start >= address.size()) return false;
    const char first = address[host_start];
    if (first == '/' || first == '?' || first == '#' || first == '@' || first == ':') return false;
    for (const char each : address) {
        const auto byte = static_cast<unsigned char>(each);
        // Blanks and quotes would end the address inside a command line;
        // control characters have no place in one.
        if (byte <= 0x20 || byte == 0x7F || byte == '"') return false;
    }
    return true;
}

}  // namespace platform
}  // namespace wl
