#include "network/process_setup.h"

#include <curl/curl.h>

#include <string>

#include "WLCore/debug_log.h"

namespace wl {
namespace network {

void initialise_for_process() {
    const CURLcode code = curl_global_init(CURL_GLOBAL_ALL);
    if (code != CURLE_OK) {
        debug_log::write(std::string("[network] libcurl's process set-up failed: ") + curl_easy_strerror(code),
                         log_mask::error | log_mask::network);
    }
}

void clean_up_for_process() { curl_global_cleanup(); }

}  // namespace network
}  // namespace wl
