#include <cctype>

#include "network/api.h"

namespace WLCore {
namespace Network {
namespace API {

// "http://" or "https://" (any case), then a host: a first character that
// is neither a separator nor white space, and no white space or control
// character anywhere.
bool is_openable_service_address(const std::string& address) {
    std::string scheme;
    const auto colon = address.find("://");
    if (colon == std::string::npos) {
        return false;
    }
    for (std::size_t i = 0; i < colon; ++i) {
        scheme += static_cast<char>(std::tolower(static_cast<unsigned char>(address[i])));
    }
    if (scheme != "http" && scheme != "https") {
        return false;
    }
    const std::size_t host = colon + 3;
    if (host >= address.size()) {
        return false;
    }
    const char first = address[host];
    if (first == '/' || first == '\\' || first == '?' || first == '#' || first == '@' || first == ':') {
        return false;
    }
    for (unsigned char c : address) {
        if (c <= 0x20 || c == 0x7f) {
            return false;
        }
    }
    return true;
}

}  // namespace API
}  // namespace Network
}  // namespace WLCore
