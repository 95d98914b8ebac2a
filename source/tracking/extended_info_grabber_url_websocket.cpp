#include "tracking/extended_info_grabber_url_websocket.h"

#include "WLCore/debug_log.h"
#include "WLCore/redaction.h"
#include "WLCore/text.h"
#include "tracking/extension_server.h"
#include "tracking/focus_manager.h"

#include <nlohmann/json.hpp>

#include <utility>

namespace wl {

namespace {

// The block command as the log shows it: the address without its query and
// fragment, in the block page's address too (which holds it escaped).
std::string loggable_block_command(nlohmann::json command) {
    const std::string url = command["url"].get<std::string>();
    const std::string shown = address_for_log(url);
    if (shown != url) {
        std::string block_page = command["block_url"].get<std::string>();
        const std::string escaped = url_escape(url);
        if (block_page.size() >= escaped.size() &&
            block_page.compare(block_page.size() - escaped.size(), escaped.size(), escaped) == 0)
            block_page = block_page.substr(0, block_page.size() - escaped.size()) + url_escape(shown);
        else
            block_page = address_for_log(block_page);
        command["block_url"] = block_page;
        command["url"] = shown;
    }
    return command.dump();
}

}  // namespace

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
        broadcast_to_extensions(command.dump());
        debug_log::write("[websocket server] sending (next line):\n\"" + loggable_block_command(command) + "\"",
                         log_mask::url_capture);
    }
    return reported.url;
}

}  // namespace wl
