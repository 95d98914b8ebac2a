#pragma once
// The "websocket" capture method: the address a browser extension reported
// to the local extension server (extension_server.h). It holds one start of
// the server for as long as it exists.

#include <string>

#include "tracking/extended_info_grabber.h"

namespace wl {

class common_extended_info_grabber_url_websocket : public extended_info_grabber {
public:
    // Takes one start of the extension server; the method exists even when
    // the server could not start (it then finds nothing fresh).
    common_extended_info_grabber_url_websocket(std::string process_name, std::string browser_key,
                                               std::string method_id, config& settings);
    // Gives the start back.
    ~common_extended_info_grabber_url_websocket() override;

    // The fresh reported address, empty when there is none. A blocked
    // address is still returned, and every extension with a valid hello is
    // sent the block command (again at every call while it stays blocked).
    std::string get_extended_info() override;
};

}  // namespace wl
