#include "network/api.h"

#include <cstdint>
#include <exception>
#include <ios>
#include <utility>

#include "WLCore/debug_log.h"
#include "WLCore/filesystem.h"
#include "WLCore/strings.h"
#include "WLCore/wl_utf8.h"
#include "network/file_uuid.h"
#include "platform/file_reads.h"

namespace WLCore {
namespace Network {
namespace API {

namespace {

const char* const client_events_path = "/api/resource/user_client_events";

// The whole file, or UnreadableActivityFile. The size is taken first and
// the read must deliver all of it: a stream cannot tell a read error from
// the end of the file, and an empty upload would count as sent.
std::string read_activity_file(const std::string& path) {
    // A folder opens on some systems and gives a size that is no size.
    bool regular = false;
    try {
        regular = wl::filesystem::is_regular_file(path);
    } catch (const std::exception&) {
    }
    if (!regular) throw UnreadableActivityFile(path, "it is no regular file");
    wl::platform::whole_file file = wl::platform::current_file_reads().read_whole_file(wl::to_wstr(path));
    if (file.result == wl::platform::whole_file::outcome::not_opened)
        throw UnreadableActivityFile(path, "it cannot be opened");
    if (file.result == wl::platform::whole_file::outcome::no_size)
        throw UnreadableActivityFile(path, "its size cannot be read");
    if (file.bytes.size() != file.size) {
        throw UnreadableActivityFile(path, "it read short (" + std::to_string(file.bytes.size()) + " of " +
                                               std::to_string(file.size) + " bytes)");
    }
    return std::move(file.bytes);
}

// The error array's rule reads a code that is no number from 0 up as 0, no
// error. For an upload that would report a failure as success and the file
// would be backed up or deleted unsent: such an array fails the upload, and
// the file stays for the next pass.
void refuse_unreadable_error_code(const nlohmann::json& reply) {
    if (!reply.is_object()) return;
    const auto array = reply.find("c");
    if (array == reply.end() || !array->is_array() || array->size() < 2) return;
    const nlohmann::json& code = (*array)[0];
    if (code.is_number_unsigned() || (code.is_number_integer() && code.get<std::int64_t>() >= 0)) return;
    wl::debug_log::write("[API:upload_activity_log] error array without a readable code: " +
                             wl::network::logged_excerpt(code.dump(), wl::network::held_secrets()),
                         wl::log_mask::network | wl::log_mask::error);
    throw Exception(wl::get_string("status_error_invalid_response"));
}

void post_client_event(const std::string& data_key, const nlohmann::json& event) {
    wl::network::request request(client_events_path, web_host(), held_account_key());
    add_bearer_header(request, data_key);
    add_accept_header(request);
    set_json_body(request, {{"user_client_event", event}});
    const wl::network::response response = request.perform(wl::network::method_post);
    validate_response_status_code(response, 201);
}

}  // namespace

UnreadableActivityFile::UnreadableActivityFile(const std::string& file_path, const std::string& reason)
    : std::runtime_error("Unable to read the activity file " + file_path + ": " + reason), path(file_path) {}

void upload_activity_log(const std::string& path, const std::string& host, const std::string& account_key) {
    const char* const tag = "[API:upload_activity_log]";
    wl::debug_log::write(tag, wl::log_mask::network);
    wl::debug_log::write(std::string(tag) + " wlactivities_file_path: " + path, wl::log_mask::network);
    // A mirror's host that is more than a host may hold a password; the
    // request refuses it below.
    wl::debug_log::write(std::string(tag) + " base_url: " +
                             (wl::network::is_service_host(host) ? host : std::string("(not a host name)")),
                         wl::log_mask::network);

    // Only "/" separates here; file_uuid_from_path also takes "\".
    const std::size_t slash = path.rfind('/');
    const std::string file_name = slash == std::string::npos ? path : path.substr(slash + 1);
    wl::debug_log::write(std::string(tag) + " filename: " + file_name, wl::log_mask::network);

    const std::string upload_id = wl::file_uuid_from_path(path);
    const bool compressed = wl::filesystem::file_extension(file_name) == ".wlg";
    wl::debug_log::write(std::string(tag) + " uuid(final): " + upload_id, wl::log_mask::service);
    wl::debug_log::write(std::string(tag) + " filename: " + file_name, wl::log_mask::service);
    wl::debug_log::write(std::string(tag) + " wlactivities_file_path: " + path, wl::log_mask::service);

    std::string contents;
    try {
        contents = read_activity_file(path);
    } catch (const UnreadableActivityFile& error) {
        wl::debug_log::write(std::string(tag) + " " + error.what(), wl::log_mask::network | wl::log_mask::error);
        throw;
    }
    wl::debug_log::write(std::string(tag) + " file_contents.size: " + std::to_string(contents.size()), wl::log_mask::service);
    wl::debug_log::write(std::string(tag) + " Read file contents into memory", wl::log_mask::service);

    guard_json("[API::upload_activity_log]", wl::log_mask::network | wl::log_mask::error, [&] {
        wl::network::request request("/collect", host, account_key);
        add_accept_header(request);
        request.add_file(file_name, contents, compressed);
        request.add_param("file_uuid", upload_id);
        wl::debug_log::write("[wl_api::upload_activity_log] UUID: " + upload_id, wl::log_mask::service);
        const wl::network::response response = request.perform(wl::network::method_post);
        validate_response_status_code(response, 200);
        const nlohmann::json reply = nlohmann::json::parse(response.body);
        refuse_unreadable_error_code(reply);
        throw_exception_if_wl_error_present(reply);
    });
}

void upload_debug_log(const std::string& text) {
    wl::debug_log::write("[API:upload_debug_log]", wl::log_mask::network);
    wl::network::request request("/debug_log", web_host(), held_account_key());
    request.add_param("debug_log", text);
    const wl::network::response response = request.perform(wl::network::method_post);
    validate_response_status_code(response, 200);
}

void upload_tz_event(const std::string& data_key, const TimeZoneEvent& event) {
    wl::debug_log::write("[API:upload_tz_event]", wl::log_mask::network);
    guard_json("[API::upload_tz_event]", wl::log_mask::network | wl::log_mask::error, [&] {
        post_client_event(data_key, {{"event_description", "timezone_update"},
                                     {"start_time", event.start_time},
                                     {"details", {{"timezone", event.name}, {"timezone_format", "windows"}}}});
    });
}

void upload_client_event(const std::string& data_key, const std::string& description, double start_time,
                         const nlohmann::json& details) {
    wl::debug_log::write("[API:upload_client_event] " + description, wl::log_mask::network);
    guard_json("[API::upload_client_event]", wl::log_mask::network | wl::log_mask::error, [&] {
        post_client_event(data_key,
                          {{"event_description", description}, {"start_time", start_time}, {"details", details}});
    });
}

}  // namespace API
}  // namespace Network
}  // namespace WLCore
