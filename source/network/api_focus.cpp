#include "network/api.h"

#include "WLCore/debug_log.h"
#include "WLCore/strings.h"
#include "WLCore/wl_time.h"

#include <limits>

namespace WLCore {
namespace Network {
namespace API {

namespace {

const std::uint32_t catch_mask = wl::log_mask::network | wl::log_mask::error;

// A member of an object; an absent member reads as null.
const nlohmann::json& member(const nlohmann::json& object, const char* name) {
    static const nlohmann::json null_value;
    const auto found = object.find(name);
    return found == object.end() ? null_value : *found;
}

// A JSON integer that fits 64 bits signed.
std::optional<std::int64_t> integer_of(const nlohmann::json& value) {
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
        return static_cast<std::int64_t>(number);
    }
    if (value.is_number_integer()) return value.get<std::int64_t>();
    return std::nullopt;
}

void take_flag(const nlohmann::json& object, const char* name, bool& flag) {
    const nlohmann::json& value = member(object, name);
    if (value.is_boolean()) flag = value.get<bool>();
}

const char* as_field(bool value) { return value ? "1" : "0"; }

// The known session options, in the order the service reads them.
void add_session_options(wl::network::request& request, const nlohmann::json& options) {
    if (!options.is_object()) return;
    enum kind { flag, text, integer };
    static const struct {
        const char* name;
        kind type;
    } known[] = {
        {"focus_session_apps_sites", flag},    {"focus_session_block_comms", flag},
        {"focus_session_block_apps_sites", flag}, {"focus_session_name", text},
        {"focus_session_sentiment", integer},  {"focus_session_sentiment_set", text},
        {"duration_unit", text},               {"v2_project_id", integer},
        {"task_id", integer},                  {"is_timer", flag},
    };
    for (const auto& option : known) {
        const nlohmann::json& value = member(options, option.name);
        switch (option.type) {
            case flag:
                if (value.is_boolean()) request.add_param(option.name, as_field(value.get<bool>()));
                break;
            case text:
                if (value.is_string()) request.add_param(option.name, value.get<std::string>());
                break;
            case integer:
                if (const auto number = integer_of(value)) request.add_param(option.name, std::to_string(*number));
                break;
        }
    }
}

}  // namespace

UserGlobalState parse_user_global_state(nlohmann::json state) {
    UserGlobalState result;
    result.updated_at_epoch = wl::whole_seconds(wl::current_time());
    if (state.is_null()) return result;
    // Anything but an object fails the way the JSON library fails on it.
    if (!state.is_object()) (void)state.at("state_type");

    const nlohmann::json& type = member(state, "state_type");
    if (!type.is_null()) {
        const auto number = integer_of(type);
        if (!number || (*number != 1 && *number != 2)) {
            wl::debug_log::write("[API::parse_user_global_state] state_type is not null, 1 or 2: " + type.dump(),
                                 catch_mask);
            throw ParseError();
        }
        result.state_type = static_cast<std::int32_t>(*number);
        result.raw_json = state.dump();
    }
    result.start_time_epoch = integer_of(member(state, "start_time_epoch"));
    result.expiration = integer_of(member(state, "expiration"));
    if (const auto updated = integer_of(member(state, "updated_at_epoch"))) result.updated_at_epoch = *updated;

    result.block_apps_sites = result.state_type == 1 || result.state_type == 2;
    const nlohmann::json& inner = member(state, "state");
    if (inner.is_object()) {
        take_flag(inner, "block_apps_sites", result.block_apps_sites);
        take_flag(inner, "is_timer", result.is_timer);
        take_flag(inner, "strict_focus", result.strict_focus);
    }
    take_flag(state, "strict_focus", result.strict_focus);
    take_flag(state, "originator", result.originator);
    return result;
}

UserGlobalState get_user_global_states(const std::string& data_key) {
    // The service answers this call beside the web notifications, and the
    // log names it so.
    wl::debug_log::write("[API:get_unread_web_notifications]", wl::log_mask::network);
    return guard_json("[API:get_web_notifications]", catch_mask, [&] {
        wl::network::request request("/api/resource/user_global_states", web_host(), held_account_key());
        add_bearer_header(request, data_key);
        add_accept_header(request);
        request.add_header("Content-Type", "application/json; charset=utf-8");
        const wl::network::response response = request.perform(wl::network::method_get);
        validate_response_status_code(response, 200);
        const nlohmann::json reply = nlohmann::json::parse(response.body);
        if (reply.is_null() || (reply.is_array() && reply.empty())) return parse_user_global_state(nullptr);
        return parse_user_global_state(reply.at(0));
    });
}

BlockListResult get_blocked_list(bool focus, std::int32_t duration_minutes, const nlohmann::json& options,
                                 bool end_focus, bool list_only) {
    if (!focus && !end_focus && !list_only) throw Exception("Param Error");
    return guard_json("[API::get_blocked_list]", catch_mask, [&] {
        wl::network::request request("/api/block_list", web_host(), held_account_key());
        add_accept_header(request);
        if (focus) {
            request.add_param("focus", "true");
            request.add_param("duration", std::to_string(duration_minutes));
        } else if (end_focus) {
            request.add_param("end_focus", "true");
        } else {
            request.add_param("list_only", "true");
        }
        add_session_options(request, options);
        const wl::network::response response = request.perform(wl::network::method_post);
        validate_response_status_code(response, 200);
        const nlohmann::json reply = nlohmann::json::parse(response.body);
        throw_exception_if_wl_error_present(reply);

        BlockListResult result;
        result.blocking_enabled = reply.at("blocking_enabled").get<bool>();
        take_flag(reply, "block_apps", result.block_apps);
        result.block_list = reply.at("block_list").get<std::vector<std::string>>();
        result.extended_domain_list = reply.at("extended_domain_list").get<std::vector<std::string>>();
        result.user_global_state = parse_user_global_state(member(reply, "user_global_state"));
        return result;
    });
}

void set_allow_fs_escape(const std::string& data_key, bool allow) {
    wl::debug_log::write(std::string("[API:set_allow_fs_escape] ") + (allow ? "true" : "false"), wl::log_mask::network);
    wl::network::request request("/api/resource/users/settings", web_host(), held_account_key());
    add_bearer_header(request, data_key);
    add_accept_header(request);
    set_json_body(request, {{"setting_id", 600}, {"setting_value", allow}});
    const wl::network::response response = request.perform(wl::network::method_post);
    if (response.status >= 200 && response.status <= 299) return;
    wl::debug_log::write("[API::set_allow_fs_escape] HTTP_CODE: " + std::to_string(response.status) +
                             " BODY: " + loggable_reply_body(response.body),
                         catch_mask);
    throw UnexpectedHTTPCode(response.status, wl::get_string("status_error_invalid_response"));
}

}  // namespace API
}  // namespace Network
}  // namespace WLCore
