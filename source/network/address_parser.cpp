#include "network/address_parser.h"

#include <curl/curl.h>

namespace wl {
namespace network {

namespace {

CURLUPart curl_part(parsed_address::part which) {
    switch (which) {
        case parsed_address::part::scheme: return CURLUPART_SCHEME;
        case parsed_address::part::user: return CURLUPART_USER;
        case parsed_address::part::password: return CURLUPART_PASSWORD;
        case parsed_address::part::options: return CURLUPART_OPTIONS;
        case parsed_address::part::host: return CURLUPART_HOST;
        case parsed_address::part::port: return CURLUPART_PORT;
        case parsed_address::part::path: return CURLUPART_PATH;
        case parsed_address::part::query: return CURLUPART_QUERY;
        case parsed_address::part::fragment: return CURLUPART_FRAGMENT;
    }
    return CURLUPART_URL;
}

}  // namespace

parsed_address::parsed_address(const std::string& text) : url_(curl_url()) {
    read_ = url_ && curl_url_set(static_cast<CURLU*>(url_), CURLUPART_URL, text.c_str(), 0) == CURLUE_OK;
}

parsed_address::~parsed_address() { curl_url_cleanup(static_cast<CURLU*>(url_)); }

bool parsed_address::has(part which) const { return read_ && fetch(which, false, nullptr); }

std::string parsed_address::text(part which, bool default_port) const {
    std::string value;
    if (read_) fetch(which, default_port, &value);
    return value;
}

bool parsed_address::fetch(part which, bool default_port, std::string* text) const {
    char* value = nullptr;
    const unsigned int flags = default_port && which == part::port ? CURLU_DEFAULT_PORT : 0;
    const bool found =
        curl_url_get(static_cast<CURLU*>(url_), curl_part(which), &value, flags) == CURLUE_OK && value;
    if (found && text) *text = value;
    curl_free(value);
    return found;
}

}  // namespace network
}  // namespace wl
