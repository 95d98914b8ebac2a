#include "WLCore/text.h"

#include <climits>
#include <cstring>

#include <curl/curl.h>

namespace wl {

std::string url_escape(const std::string& text) {
    const std::size_t length = std::strlen(text.c_str());
    if (length > static_cast<std::size_t>(INT_MAX)) return std::string();
    CURL* handle = curl_easy_init();
    if (!handle) return std::string();
    std::string out;
    // Length 0 would make curl measure the text itself; an empty text has nothing to escape.
    if (length > 0) {
        char* escaped = curl_easy_escape(handle, text.c_str(), static_cast<int>(length));
        if (escaped) {
            out = escaped;
            curl_free(escaped);
        }
    }
    curl_easy_cleanup(handle);
    return out;
}

bool is_blank(const std::string& text) {
    for (char c : text) {
        // Byte tests, not std::isspace: the answer must not depend on a locale.
        switch (c) {
        case ' ':
        case '\t':
        case '\n':
        case '\v':
        case '\f':
        case '\r':
            continue;
        default:
            return false;
        }
    }
    return true;
}

std::vector<std::string> split_string(const std::string& text, const std::string& delimiter) {
    std::vector<std::string> pieces;
    if (delimiter.empty()) {
        pieces.push_back(text);
        return pieces;
    }
    std::string::size_type start = 0;
    for (;;) {
        const std::string::size_type at = text.find(delimiter, start);
        if (at == std::string::npos) {
            pieces.push_back(text.substr(start));
            return pieces;
        }
        pieces.push_back(text.substr(start, at - start));
        start = at + delimiter.size();
    }
}

std::string ascii_lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

}  // namespace wl
