#pragma once
// The user's focus state as the service shares it across the user's
// devices, and its reader. The messages reply, the block-list reply and the
// state's own call all carry it.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace WLCore {
namespace Network {
namespace API {

struct UserGlobalState {
    std::int32_t state_type = 0;  // 0 none, 1 or 2 a running session
    std::string raw_json = "{\"state_type\": 0}";
    std::optional<std::int64_t> start_time_epoch;  // seconds since 1970 (64-bit: past 2038)
    std::optional<std::int64_t> expiration;
    std::int64_t updated_at_epoch = 0;
    bool block_apps_sites = false;
    bool originator = false;
    bool is_timer = false;
    bool strict_focus = false;
};

// Reads one state object; JSON null gives the empty state. A state that is
// neither an object nor null, or whose "state_type" is not null, 1 or 2,
// throws nlohmann::json::exception (the calling web call's ParseError).
UserGlobalState parse_user_global_state(nlohmann::json state);

}  // namespace API
}  // namespace Network
}  // namespace WLCore
