#include "tracking/extended_info_grabber_url_websocket.h"

#include <utility>

namespace wl {

// Until the extension server exists the method reads nothing.
common_extended_info_grabber_url_websocket::common_extended_info_grabber_url_websocket(std::string process_name,
                                                                                       std::string browser_key,
                                                                                       std::string method_id,
                                                                                       config& settings)
    : extended_info_grabber(std::move(process_name), std::move(browser_key), std::move(method_id), settings) {}

common_extended_info_grabber_url_websocket::~common_extended_info_grabber_url_websocket() = default;

std::string common_extended_info_grabber_url_websocket::get_extended_info() { return std::string(); }

}  // namespace wl
