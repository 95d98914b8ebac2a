#include <cctype>

#include "network/address_parser.h"
#include "network/api.h"

namespace WLCore {
namespace Network {
namespace API {

namespace {

// Bytes that no address handed to the system's opener may hold: blanks and
// control characters end or split it, quotes and back-slashes change how a
// command line or the shell reads it.
bool has_unopenable_byte(const std::string& address) {
    for (const unsigned char c : address) {
        if (c <= 0x20 || c == 0x7f || c == '"' || c == '\'' || c == '\\') return true;
    }
    return false;
}

std::string lower_case(const std::string& text) {
    std::string lower;
    for (const unsigned char c : text) lower += static_cast<char>(std::tolower(c));
    return lower;
}

}  // namespace

bool is_openable_service_address(const std::string& address) {
    if (has_unopenable_byte(address)) return false;
    const std::string lower = lower_case(address);
    const std::size_t authority = lower.compare(0, 7, "http://") == 0    ? 7
                                  : lower.compare(0, 8, "https://") == 0 ? 8
                                                                         : 0;
    if (authority == 0) return false;
    // User-info would let "https://app.example@evil.example/" read as the
    // service while it leads elsewhere.
    const std::size_t authority_end = address.find_first_of("/?#", authority);
    const std::string authority_text = address.substr(authority, authority_end - authority);
    if (authority_text.empty() || authority_text.find('@') != std::string::npos) return false;

    // The opener reads it as libcurl does: a host, and nothing else in the
    // place of one.
    using part = wl::network::parsed_address::part;
    const wl::network::parsed_address parsed(address);
    return parsed.read() && !parsed.text(part::host).empty() && !parsed.has(part::user) &&
           !parsed.has(part::password) && !parsed.has(part::options);
}

}  // namespace API
}  // namespace Network
}  // namespace WLCore
