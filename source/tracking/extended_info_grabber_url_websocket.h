#pragma once
// The websocket capture method: the address that a browser extension
// reported over the extension server. It holds one start of the server for
// as long as it exists.

#include <string>

namespace wl {

class common_extended_info_grabber_url_websocket {
public:
    common_extended_info_grabber_url_websocket();
    virtual ~common_extended_info_grabber_url_websocket();
    common_extended_info_grabber_url_websocket(const common_extended_info_grabber_url_websocket&) = delete;
    common_extended_info_grabber_url_websocket& operator=(const common_extended_info_grabber_url_websocket&) = delete;

    // The fresh reported address, empty when there is none. A blocked
    // address is still returned, and every extension with a valid hello is
    // sent the block command (again at every call while it stays blocked).
    virtual std::string get_extended_info();
};

}  // namespace wl
