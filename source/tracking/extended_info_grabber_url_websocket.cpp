#include "tracking/extended_info_grabber_url_websocket.h"

#include "WLCore/debug_log.h"
#include "tracking/extension_server.h"
#include "tracking/focus_manager.h"

#include <nlohmann/json.hpp>

#include <utility>

namespace wl {

common_extended_info_grabber_url_websocket::common_extended_info_grabber_url_websocket(std::string process_name,
                                                                                       std::string browser_key,
                                                                                       std::string method_id,
                                                                                       config& settings)
    : extended_info_grabber(std::move(process_name), std::move(browser_key), std::move(method_id), settings) {
    start_extension_server();
}

common_extended_info_grabber_url_websocket::~common_extended_info_grabber_url_websocket() { stop_extension_server(); }

std::string common_extended_info_grabber_url_websocket::get_extended_info() {
    const extension_url reported = current_extension_url();
    if (!reported.fresh) return std::string();
    FocusManager& focus = FocusManager::instance();
    std::string block_page;
    if (focus.shouldBlockURL(reported.url, block_page)) {
        const nlohmann::json command = {{"block_url", block_page},
                                        {"hushblock_duration", focus.secondsRemaining()},
                                        {"message_id", 3},
                                        {"url", reported.url}};
        const std::string text = command.dump();
        broadcast_to_extensions(text);
        debug_log::write("[websocket server] sending (next line):\n\"" + text + "\"", log_mask::url_capture);
    }
    return reported.url;
}

}  // namespace wl
