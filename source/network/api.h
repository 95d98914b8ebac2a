#pragma once
// The web service's calls, one function each, grouped as the service groups
// them (one source file per group). Every call follows the same frame:
// log its tag, build a request, add headers and fields, run the transfer,
// check the HTTP status, parse the JSON reply, check the service's error
// array where the call says so. A JSON-library failure becomes ParseError;
// no call retries.

#include "network/network_exceptions.h"
#include "network/request.h"
#include "WLCore/wl_dynamic_structure.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace WLCore {
namespace Network {
namespace API {

// ---------------------------------------------------------------------------
// Reply checks and the call frame (api_common.cpp)
// ---------------------------------------------------------------------------

// Throws UnexpectedHTTPCode unless the response's status is `expected`.
// With `secret_body` the reply body is logged as "[redacted]".
void validate_response_status_code(const wl::network::response& response, std::int32_t expected,
                                   bool secret_body = false);

// A reply body as the log may show it: every held key of eight or more
// characters redacted.
std::string loggable_reply_body(const std::string& body);

// Throws the exception that the service's error array ("c") names, if any.
void throw_exception_if_wl_error_present(const nlohmann::json& reply);

// Host of the calls that go to the web host: the setting `url`.
std::string web_host();
// Host of the calls that name the API host: `api_url`, or `url` when empty.
std::string api_host();
// The account key held by the settings object.
std::string held_account_key();

// "Accept: application/json".
void add_accept_header(wl::network::request& request);
// "Authorization: Bearer: <data key>" (the colon after Bearer is the
// service's form).
void add_bearer_header(wl::network::request& request, const std::string& data_key);
// Content-Type and the compact serialization (keys in ascending order) of
// `body` as the request body.
void set_json_body(wl::network::request& request, const nlohmann::json& body,
                   const std::string& content_type = "application/json; charset=utf-8");

// Logs the catch tag with the library's message and gives the ParseError
// that a call throws for a JSON-library failure. With `secret_reply` the
// piece of the reply that a parse error quotes is not logged.
ParseError parse_error_for(const std::string& catch_tag, std::uint32_t catch_mask,
                           const nlohmann::json::exception& error, bool secret_reply = false);

// A reply's number read as a 32-bit integer. Only a JSON integer within the
// range is one: a float (1e300, 2.0), a larger integer or any other kind is
// the JSON library's type error, which the call turns into ParseError (a
// plain conversion of such a number would be undefined or wrong).
std::int32_t reply_int32(const nlohmann::json& value);

// Runs one call; a JSON-library exception leaving it becomes ParseError,
// every other exception passes unchanged.
template <typename Call>
auto guard_json(const std::string& catch_tag, std::uint32_t catch_mask, Call&& call, bool secret_reply = false)
    -> decltype(call()) {
    try {
        return std::forward<Call>(call)();
    } catch (const nlohmann::json::exception& error) {
        throw parse_error_for(catch_tag, catch_mask, error, secret_reply);
    }
}

// ---------------------------------------------------------------------------
// Sign-in (api_signin.cpp)
// ---------------------------------------------------------------------------

struct ActivationResult {
    std::string account_key;            // never empty
    std::string data_key;               // empty when the reply has none
    std::string after_activation_path;  // empty when absent, not a text or not a safe path
};

// POST /activate: the form sign-in; an empty team key confirms the keys held.
ActivationResult perform_activate(const std::string& team_key);
// perform_activate with a team key; gives the account key.
std::string activate_enterprise(const std::string& team_key);
// perform_activate without a team key; gives the account key.
std::string activate_silent();
// POST /wlx/activation: sign-in with the token of a launch URI.
ActivationResult activate_with_token(const std::string& token);

// Makes the settings object's sign-in test use the calls above. The program
// entry calls it once at start, before any thread asks config::is_activated.
void install_sign_in_service();

// ---------------------------------------------------------------------------
// Uploads (api_uploads.cpp)
// ---------------------------------------------------------------------------

// An activity file that could not be read whole (it would not open, its size
// could not be read or it read short). No web call failed: nothing was sent,
// and the caller keeps the file for a later try.
class UnreadableActivityFile : public std::runtime_error {
public:
    UnreadableActivityFile(const std::string& path, const std::string& reason);
    std::string path;
};

// What the service is told of the system's time zone.
struct TimeZoneEvent {
    std::string name;         // the Windows time-zone key name
    double start_time = 0;    // seconds since 1970, microsecond resolution
};

// POST <host>/collect: one activity file, its bytes as the part "file", with
// "gz" ("1" for a ".wlg" file) and its upload id. `host` and `account_key`
// are the account's own or a mirrored account's. Throws
// UnreadableActivityFile before anything is sent.
void upload_activity_log(const std::string& path, const std::string& host, const std::string& account_key);

// POST /debug_log: the given log text as the field "debug_log".
void upload_debug_log(const std::string& text);

// POST /api/resource/user_client_events with the event "timezone_update".
void upload_tz_event(const std::string& data_key, const TimeZoneEvent& event);

// POST /api/resource/user_client_events: one client event; 201 expected.
void upload_client_event(const std::string& data_key, const std::string& description, double start_time,
                         const nlohmann::json& details);


// ---------------------------------------------------------------------------
// Block lists and user global state (api_focus.cpp)
// ---------------------------------------------------------------------------

// The user's focus state as the service holds it across the user's devices.
// Times are whole seconds since 1970, kept in 64 bits.
struct UserGlobalState {
    std::int32_t state_type = 0;                       // 0 none; 1 or 2 a running session
    std::string raw_json = "{\"state_type\": 0}";    // the state as received (keys in ascending order)
    std::optional<std::int64_t> start_time_epoch;
    std::optional<std::int64_t> expiration;
    std::int64_t updated_at_epoch = 0;
    bool block_apps_sites = false;
    bool originator = false;                            // started from this device
    bool is_timer = false;
    bool strict_focus = false;
};

struct BlockListResult {
    bool blocking_enabled = false;
    bool block_apps = false;
    std::vector<std::string> block_list;               // blocked domains and application names
    std::vector<std::string> extended_domain_list;     // address fragments naming a block_list key
    UserGlobalState user_global_state;
};

// Reads a state object (null gives the empty state). Throws the JSON
// library's type error for a state that is neither an object nor null, and
// ParseError for a "state_type" other than null, 1 or 2.
UserGlobalState parse_user_global_state(nlohmann::json state);

// GET /api/resource/user_global_states: the first state of the reply, the
// empty state for an empty or null reply.
UserGlobalState get_user_global_states(const std::string& data_key);

// POST /api/block_list in one mode: focus (with the duration in whole
// minutes) wins over end_focus, end_focus over list_only; with none set it
// throws Exception("Param Error") and sends nothing. Known members of
// `options` of the right type go along as fields.
BlockListResult get_blocked_list(bool focus, std::int32_t duration_minutes, const nlohmann::json& options,
                                 bool end_focus, bool list_only);

// POST /api/resource/users/settings: the Strict Focus setting (allow = not
// Strict Focus); any 2xx status is success.
void set_allow_fs_escape(const std::string& data_key, bool allow);

// ---------------------------------------------------------------------------
// Settings, messages, alerts, client version and browser support
// (api_pull.cpp). Each uses the account key that the settings object holds.
// ---------------------------------------------------------------------------

struct MessagesResult {
    std::vector<std::int32_t> messages;  // message codes in reply order
    UserGlobalState global_state;        // the empty state when the reply has none
};

struct Alert {
    std::string message;
    std::string link;  // an address, or empty
};

struct AlertsResult {
    std::vector<Alert> alerts;  // in reply order
};

struct ClientVersion {
    std::int32_t major = 0;
    std::int32_t minor = 0;
    std::int32_t revision = 0;
    std::int32_t build = 0;
};

// POST <api host>/config: the reply's member "config" (null when absent).
wl::DynamicStructure get_config();
// POST <api host>/messages: the message codes and the user global state.
MessagesResult get_messages();
// POST /api/alerts: every alert, split into its text and its address.
AlertsResult get_alerts();
// POST /client_version/wlx: the newest released client version.
ClientVersion get_released_client_version();
// GET /api/client_browser_support: the whole browser-support table.
wl::DynamicStructure get_browser_support_list();

// An alert text "A`L`B" whose L holds "://" gives the message "AB" and the
// link L; any other text is the message itself with no link.
Alert split_alert(const std::string& text);

// ---------------------------------------------------------------------------
// Notifications, page requests and downloads (api_notifications.cpp,
// api_downloads.cpp)
// ---------------------------------------------------------------------------

struct MeetingInfo {
    std::string expires_at;   // as the service wrote it
    std::string meeting_url;
};

struct WebNotification {
    std::string subject;
    std::string body;
    std::uint64_t id = 0;
    std::optional<MeetingInfo> meeting;  // only for an "icon" of "meeting" with both texts
};

// GET /api/resource/web_notifications?filter=unread.
std::vector<WebNotification> get_unread_web_notifications(const std::string& data_key);

// POST <path> with the page's JSON body; 201 expected; the reply whole.
nlohmann::json post_webview_ajax_request(const std::string& data_key, const std::string& path,
                                         const nlohmann::json& body);

// GET <path> on the web host into `target_path`. The bytes arrive in a new
// file beside the target and replace it only once the transfer is complete
// and the status is 200; a failed download leaves no partial file behind.
void download_file(const std::string& path, const std::string& target_path);

// How long a download may take: as long as a slow line needs (the
// download limits), or no longer than an ordinary call (its total time
// limit), for a download that something waits on.
enum class download_time { long_transfer, ordinary_call };

// GET /qk_client (the Assistant page) into `target_path`, as download_file.
void cache_wlx_assistant_html(const std::string& data_key, const std::string& target_path,
                              download_time limit = download_time::long_transfer);

// True for an absolute http or https address with a host, the only
// addresses from the service that the client opens: no user-info, quote,
// back-slash, blank or control character anywhere in it.
bool is_openable_service_address(const std::string& address);

#if defined(WENDLOW_TEST_SEAMS)
namespace tests {
// The limits of the two downloads above (wl::network::download_options()
// unless a test sets others).
void set_download_limits(const wl::network::download_options& limits);
}  // namespace tests
#endif

}  // namespace API
}  // namespace Network
}  // namespace WLCore
