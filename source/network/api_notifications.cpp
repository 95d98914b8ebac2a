#include "network/api.h"

#include <cmath>

#include "WLCore/debug_log.h"
#include "WLCore/redaction.h"
#include "WLCore/strings.h"

namespace WLCore {
namespace Network {
namespace API {

namespace {

const char* const notifications_path = "/api/resource/web_notifications?filter=unread";

// The reply as the log shows it: every meeting address "[redacted]" (they
// admit whoever holds them). A reply that does not parse cannot be searched
// for them and is not shown.
std::string notifications_for_log(const std::string& body) {
    nlohmann::json reply = nlohmann::json::parse(body, nullptr, false);
    if (reply.is_discarded()) {
        return wl::redacted();
    }
    if (reply.is_array()) {
        for (nlohmann::json& element : reply) {
            if (!element.is_object()) continue;
            auto content = element.find("content");
            if (content == element.end() || !content->is_object()) continue;
            auto data = content->find("data");
            if (data == content->end() || !data->is_object()) continue;
            auto meeting = data->find("meeting_url");
            if (meeting != data->end()) *meeting = wl::redacted();
        }
    }
    return reply.dump();
}

std::string text_member_or_empty(const nlohmann::json& object, const char* name) {
    if (!object.is_object()) return std::string();
    const auto member = object.find(name);
    return member != object.end() && member->is_string() ? member->get<std::string>() : std::string();
}

// A JSON integer, or a float with a whole value, as an unsigned 64-bit id.
// Negative, fractional or out-of-range numbers and every other kind are the
// library's type error (the call's ParseError).
std::uint64_t notification_id(const nlohmann::json& id) {
    if (id.is_number_unsigned()) {
        return id.get<std::uint64_t>();
    }
    if (id.is_number_integer() && id.get<std::int64_t>() >= 0) {
        return static_cast<std::uint64_t>(id.get<std::int64_t>());
    }
    if (id.is_number_float()) {
        const double value = id.get<double>();
        // 2^64: the first double past the largest id.
        if (std::isfinite(value) && value >= 0 && value < 18446744073709551616.0 && std::floor(value) == value) {
            return static_cast<std::uint64_t>(value);
        }
    }
    throw nlohmann::json::type_error::create(302, std::string("notification id must be a non-negative whole number, but is ") +
                                                      id.type_name() + " " + id.dump(),
                                             &id);
}

WebNotification read_notification(const nlohmann::json& element) {
    const nlohmann::json& content = element.at("content");
    WebNotification notification;
    notification.subject = content.at("subject").get<std::string>();
    notification.body = content.at("body").get<std::string>();
    notification.id = notification_id(element.at("id"));
    const std::string icon = text_member_or_empty(content, "icon");
    const std::string expires = text_member_or_empty(element, "expires_at");
    std::string meeting_url;
    const auto data = content.find("data");
    if (data != content.end()) meeting_url = text_member_or_empty(*data, "meeting_url");
    if (icon == "meeting" && !meeting_url.empty() && !expires.empty()) {
        notification.meeting = MeetingInfo{expires, meeting_url};
    }
    return notification;
}

}  // namespace

std::vector<WebNotification> get_unread_web_notifications(const std::string& data_key) {
    wl::debug_log::write("[API:get_unread_web_notifications]", wl::log_mask::network);
    return guard_json(
        "[API:get_web_notifications]", 0x82,
        [&] {
            wl::network::request request(notifications_path, web_host(), held_account_key());
            add_bearer_header(request, data_key);
            add_accept_header(request);
            request.add_header("Content-Type", "application/json; charset=utf-8");
            // The request layer would log the reply whole; this call logs it
            // below with the meeting addresses taken out.
            request.credentials = true;
            const wl::network::response response = request.perform(wl::network::method_get);

            std::vector<WebNotification> notifications;
            wl::debug_log::write(
                "[WLALERT] NetworkAPI::get_unread_web_notification() notifications size: " +
                    std::to_string(notifications.size()),
                wl::log_mask::network);
            wl::debug_log::write("[WLALERT] NetworkAPI::get_unread_web_notification() is getting response: \"" +
                                     wl::network::logged_excerpt(notifications_for_log(response.body),
                                                                 response.secrets) +
                                     "\" from server request \"" +
                                     notifications_path + "\"",
                                 wl::log_mask::network);
            validate_response_status_code(response, 200, true);

            const nlohmann::json reply = nlohmann::json::parse(response.body);
            if (reply.is_null()) return notifications;
            if (!reply.is_array()) {
                throw nlohmann::json::type_error::create(
                    302, std::string("type must be array, but is ") + reply.type_name(), &reply);
            }
            // Every element is read before any is kept: one malformed
            // notification fails the whole call.
            for (const nlohmann::json& element : reply) {
                notifications.push_back(read_notification(element));
                wl::debug_log::write("[WLALERT] NetworkAPI::get_unread_web_notification() has added to notifications(" +
                                         std::to_string(notifications.size()) + ") \"" +
                                         notifications.back().subject + "\"",
                                     wl::log_mask::user_3 | wl::log_mask::error);
            }
            return notifications;
        },
        true);
}

nlohmann::json post_webview_ajax_request(const std::string& data_key, const std::string& path,
                                         const nlohmann::json& body) {
    wl::debug_log::write("[API:post_webview_ajax_request]", wl::log_mask::network);
    // The path comes from the page: one that could name another host or
    // split the request ("//host", "@host", "\\", blanks, line breaks)
    // is refused before any request exists. The path itself is not logged.
    if (!wl::network::is_safe_request_path(path)) {
        wl::debug_log::write("[API::post_webview_ajax_request] the page's path is not a path on the web host; not sent",
                             0x182);
        throw Exception(wl::get_string("status_error_unhandled_error"));
    }
    return guard_json("[API::post_webview_ajax_request]", 0x182, [&] {
        wl::network::request request(path, web_host(), held_account_key());
        // What the page sends and receives is its own (its forms, the
        // service's answers to them): neither reaches the log.
        request.credentials = true;
        add_accept_header(request);
        add_bearer_header(request, data_key);
        set_json_body(request, body);
        const wl::network::response response = request.perform(wl::network::method_post);
        validate_response_status_code(response, 201);
        nlohmann::json reply = nlohmann::json::parse(response.body);
        throw_exception_if_wl_error_present(reply);
        return reply;
    });
}

}  // namespace API
}  // namespace Network
}  // namespace WLCore
