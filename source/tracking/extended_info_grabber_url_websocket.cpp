#include "tracking/extended_info_grabber_url_websocket.h"

#include "WLCore/debug_log.h"
#include "tracking/extension_server.h"
#include "tracking/url_block_question.h"

#include <nlohmann/json.hpp>

namespace wl {

common_extended_info_grabber_url_websocket::common_extended_info_grabber_url_websocket() {
    // The method exists even when the server could not start: it then finds
    // nothing fresh, and the next method of the chain is tried.
    start_extension_server();
}

common_extended_info_grabber_url_websocket::~common_extended_info_grabber_url_websocket() { stop_extension_server(); }

std::string common_extended_info_grabber_url_websocket::get_extended_info() {
    const extension_url reported = current_extension_url();
    if (!reported.fresh) return std::string();
    url_block_question& question = current_url_block_question();
    std::string block_page;
    if (question.shouldBlockURL(reported.url, block_page)) {
        const nlohmann::json command = {{"block_url", block_page},
                                        {"hushblock_duration", question.secondsRemaining()},
                                        {"message_id", 3},
                                        {"url", reported.url}};
        const std::string text = command.dump();
        broadcast_to_extensions(text);
        debug_log::write("[websocket server] sending (next line):\n\"" + text + "\"", log_mask::url_capture);
    }
    return reported.url;
}

}  // namespace wl
