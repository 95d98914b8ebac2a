#include "network/api.h"

#include "WLCore/debug_log.h"

namespace WLCore {
namespace Network {
namespace API {

namespace {

// POST <host><path> with the common form (and any extra fields), 200
// expected, the reply parsed and its error array checked.
nlohmann::json post_form(const std::string& host, const std::string& path,
                         const std::vector<std::pair<std::string, std::string>>& extra_fields = {}) {
    wl::network::request request(path, host, held_account_key());
    add_accept_header(request);
    for (const auto& field : extra_fields) {
        request.add_param(field.first, field.second);
    }
    const wl::network::response response = request.perform(wl::network::method_post);
    validate_response_status_code(response, 200);
    nlohmann::json reply = nlohmann::json::parse(response.body);
    throw_exception_if_wl_error_present(reply);
    return reply;
}

// The member of an object reply, or null for a missing member or a reply
// that is no object.
nlohmann::json member_or_null(const nlohmann::json& reply, const char* name) {
    if (!reply.is_object()) return nullptr;
    const auto member = reply.find(name);
    return member == reply.end() ? nlohmann::json() : *member;
}

}  // namespace

wl::DynamicStructure get_config() {
    wl::debug_log::write("[API:get_config]", wl::log_mask::network);
    return guard_json("[API::get_config]", 0x82, [] {
        const nlohmann::json reply = post_form(api_host(), "/config");
        return wl::DynamicStructure::FromJson(member_or_null(reply, "config"));
    });
}

MessagesResult get_messages() {
    wl::debug_log::write("[API:get_messages]", wl::log_mask::network);
    return guard_json("[puller::get_messages]", 0x82, [] {
        const nlohmann::json reply = post_form(api_host(), "/messages");
        MessagesResult result;
        const nlohmann::json& messages = reply.at("messages");
        if (!messages.is_array()) {
            throw nlohmann::json::type_error::create(
                302, std::string("type must be array, but is ") + messages.type_name(), &messages);
        }
        for (const nlohmann::json& code : messages) {
            result.messages.push_back(reply_int32(code));
        }
        // A missing or null state, or an empty list of them, is no state.
        const nlohmann::json states = member_or_null(reply, "global_state");
        if (states.is_null()) {
            result.global_state = parse_user_global_state(nullptr);
        } else {
            const auto list = states.get<std::vector<nlohmann::json>>();
            result.global_state = parse_user_global_state(list.empty() ? nlohmann::json() : list.front());
        }
        return result;
    });
}

Alert split_alert(const std::string& text) {
    wl::debug_log::write("[API::get_alerts] Raw alert: " + text, wl::log_mask::network);
    Alert alert{text, std::string()};
    const auto first = text.find('`');
    const auto last = text.rfind('`');
    if (text.size() > 2 && text.find("://") != std::string::npos && first != std::string::npos && last != first) {
        alert.link = text.substr(first + 1, last - first - 1);
        alert.message = text.substr(0, first) + text.substr(last + 1);
    }
    wl::debug_log::write("[API::get_alerts] Final Alert message: " + alert.message + " url: " + alert.link,
                         wl::log_mask::network);
    return alert;
}

AlertsResult get_alerts() {
    wl::debug_log::write("[API:get_alerts]", wl::log_mask::network);
    return guard_json("[API::get_alerts]", 0x82, [] {
        const nlohmann::json reply = post_form(web_host(), "/api/alerts");
        // Every element must be a text before any is split: one bad element
        // fails the whole call.
        const auto texts = reply.at("alerts").get<std::vector<std::string>>();
        AlertsResult result;
        for (const std::string& text : texts) {
            result.alerts.push_back(split_alert(text));
        }
        return result;
    });
}

ClientVersion get_released_client_version() {
    wl::debug_log::write("[API:get_released_client_version]", wl::log_mask::network);
    return guard_json("[API::get_released_client_version]", 0x182, [] {
        const nlohmann::json reply = post_form(web_host(), "/client_version/wlx", {{"environment", "1"}});
        const nlohmann::json& version = reply.at("current_client_version");
        ClientVersion result;
        result.major = reply_int32(version.at("major"));
        result.minor = reply_int32(version.at("minor"));
        result.revision = reply_int32(version.at("revision"));
        result.build = reply_int32(version.at("build"));
        return result;
    });
}

wl::DynamicStructure get_browser_support_list() {
    wl::debug_log::write("[API:get_browser_support_list]", wl::log_mask::network);
    return guard_json("[API::get_browser_support_list]", 0x182, [] {
        wl::network::request request("/api/client_browser_support?os_id=1&browser_support_version=1", web_host(),
                                     held_account_key());
        add_accept_header(request);
        const wl::network::response response = request.perform(wl::network::method_get);
        validate_response_status_code(response, 200);
        return wl::DynamicStructure::FromJson(nlohmann::json::parse(response.body));
    });
}

}  // namespace API
}  // namespace Network
}  // namespace WLCore
