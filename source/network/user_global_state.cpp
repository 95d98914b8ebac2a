#include "network/user_global_state.h"

#include "WLCore/wl_time.h"

namespace WLCore {
namespace Network {
namespace API {

namespace {

// The JSON library's own error for a value outside the data model, so that
// the calling web call turns it into ParseError like any other misfit.
[[noreturn]] void throw_out_of_range_state_type(const nlohmann::json& value) {
    throw nlohmann::json::type_error::create(302, "state_type must be null, 1 or 2, but is " + value.dump(),
                                             nullptr);
}

std::optional<std::int64_t> optional_integer(const nlohmann::json& state, const char* name) {
    auto member = state.find(name);
    if (member != state.end() && member->is_number_integer()) {
        return member->get<std::int64_t>();
    }
    return std::nullopt;
}

bool boolean_or(const nlohmann::json& object, const char* name, bool fallback) {
    auto member = object.find(name);
    return member != object.end() && member->is_boolean() ? member->get<bool>() : fallback;
}

}  // namespace

UserGlobalState parse_user_global_state(nlohmann::json state) {
    UserGlobalState result;
    result.updated_at_epoch = wl::whole_seconds(wl::current_time());
    if (state.is_null()) {
        return result;
    }
    if (!state.is_object()) {
        throw nlohmann::json::type_error::create(302, std::string("type must be object, but is ") + state.type_name(),
                                                 nullptr);
    }
    auto type = state.find("state_type");
    if (type != state.end() && !type->is_null()) {
        if (!type->is_number_integer() || (type->get<std::int64_t>() != 1 && type->get<std::int64_t>() != 2)) {
            throw_out_of_range_state_type(*type);
        }
        result.state_type = type->get<std::int32_t>();
        result.raw_json = state.dump();
    }
    result.start_time_epoch = optional_integer(state, "start_time_epoch");
    result.expiration = optional_integer(state, "expiration");
    if (auto updated = optional_integer(state, "updated_at_epoch")) {
        result.updated_at_epoch = *updated;
    }
    result.block_apps_sites = result.state_type == 1 || result.state_type == 2;
    auto inner = state.find("state");
    if (inner != state.end() && inner->is_object()) {
        result.block_apps_sites = boolean_or(*inner, "block_apps_sites", result.block_apps_sites);
        result.is_timer = boolean_or(*inner, "is_timer", false);
        result.strict_focus = boolean_or(*inner, "strict_focus", false);
    }
    result.strict_focus = boolean_or(state, "strict_focus", result.strict_focus);
    result.originator = boolean_or(state, "originator", false);
    return result;
}

}  // namespace API
}  // namespace Network
}  // namespace WLCore
