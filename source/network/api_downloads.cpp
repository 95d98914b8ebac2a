#include "network/api.h"

#include <algorithm>
#include <exception>
#include <mutex>

#include "WLCore/debug_log.h"
#include "WLCore/filesystem.h"
#include "WLCore/strings.h"

namespace WLCore {
namespace Network {
namespace API {

namespace {

std::mutex limits_mutex;
wl::network::download_options limits;

wl::network::download_options current_limits(download_time kind) {
    if (kind == download_time::ordinary_call) {
        // The whole transfer within an ordinary call's total limit (whole
        // seconds, at least one), whatever its speed.
        const long total_ms = static_cast<long>(wl::network::current_request_limits().total_time.count());
        wl::network::download_options ordinary;
        ordinary.max_seconds = std::max(1L, (total_ms + 999) / 1000);
        ordinary.low_speed_seconds = ordinary.max_seconds;
        return ordinary;
    }
    std::lock_guard<std::mutex> lock(limits_mutex);
    return limits;
}

void remove_quietly(const std::string& path) {
    try {
        wl::filesystem::remove_file(path);
    } catch (const std::exception& error) {
        wl::debug_log::write(std::string("[API::download] unable to remove ") + path + ": " + error.what(),
                             wl::log_mask::network | wl::log_mask::error);
    }
}

// GET <path> on the web host into a new file beside the target; only a
// whole transfer with status 200 replaces the target, so a cut-off or
// refused download never leaves a file that looks whole.
void download_into(const char* catch_tag, wl::network::request& request, const std::string& target_path,
                   download_time kind = download_time::long_transfer) {
    const std::string partial_path = target_path + ".partial";
    remove_quietly(partial_path);
    try {
        const wl::network::response response = request.perform_download_request(partial_path, current_limits(kind));
        validate_response_status_code(response, 200);
        wl::filesystem::rename_file(partial_path, target_path);
    } catch (const Exception&) {
        remove_quietly(partial_path);
        throw;
    } catch (const std::exception& error) {
        wl::debug_log::write(std::string(catch_tag) + " " + error.what(),
                             wl::log_mask::service | wl::log_mask::network | wl::log_mask::error);
        remove_quietly(partial_path);
        throw Exception(wl::get_string("status_error_unhandled_error"));
    }
}

}  // namespace

void download_file(const std::string& path, const std::string& target_path) {
    wl::debug_log::write("[API:download_file]", wl::log_mask::network);
    wl::network::request request(path, web_host(), held_account_key());
    download_into("[API::download_file]", request, target_path);
}

void cache_wlx_assistant_html(const std::string& data_key, const std::string& target_path, download_time limit) {
    wl::debug_log::write("[API::cache_wlx_assistant_html]", wl::log_mask::network);
    wl::network::request request("/qk_client", web_host(), held_account_key());
    add_bearer_header(request, data_key);
    download_into("[API::cache_wlx_assistant_html]", request, target_path, limit);
}

#if defined(WENDLOW_TEST_SEAMS)
namespace tests {
void set_download_limits(const wl::network::download_options& replacement) {
    std::lock_guard<std::mutex> lock(limits_mutex);
    limits = replacement;
}
}  // namespace tests
#endif

}  // namespace API
}  // namespace Network
}  // namespace WLCore
