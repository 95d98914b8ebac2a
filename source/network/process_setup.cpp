#include "network/process_setup.h"

#include <curl/curl.h>

#include <string>

#include "WLCore/debug_log.h"
#include "network/request.h"

namespace wl {
namespace network {

void initialise_for_process() {
    const CURLcode code = curl_global_init(CURL_GLOBAL_ALL);
    if (code != CURLE_OK) {
        debug_log::write(std::string("[network] libcurl's process set-up failed: ") + curl_easy_strerror(code),
                         log_mask::error | log_mask::network);
    }
}

void clean_up_for_process() {
    // No handle may outlive the library's global state (Schannel's, on
    // Windows): the kept ones go first.
    close_kept_connections();
    curl_global_cleanup();
}

}  // namespace network
}  // namespace wl
