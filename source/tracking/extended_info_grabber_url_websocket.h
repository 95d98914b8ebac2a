#pragma once
// The "websocket" capture method: the address a browser extension reported
// to the local extension server.

#include <string>

#include "tracking/extended_info_grabber.h"

namespace wl {

class common_extended_info_grabber_url_websocket : public extended_info_grabber {
public:
    common_extended_info_grabber_url_websocket(std::string process_name, std::string browser_key,
                                               std::string method_id, config& settings);
    ~common_extended_info_grabber_url_websocket() override;
    std::string get_extended_info() override;
};

}  // namespace wl
