#include "WLCore/wl_utf8.h"

namespace wl {
namespace {

bool is_continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

}  // namespace

std::string to_str(const wide_string& text) { return utf8_from_utf16(text); }

std::string to_str(const wide_char* text) {
    if (!text) return std::string();
    return utf8_from_utf16(wide_string(text));
}

wide_string to_wstr(const std::string& text) { return utf8_to_utf16(text); }

std::string utf8_sanitize(const std::string& text) { return encode_utf8(pair_surrogates(decode_utf8(text))); }

std::string utf8_truncate(const std::string& text, std::size_t limit) {
    if (limit >= text.size()) return text;
    if (limit == 0) return std::string();
    std::size_t stepped = 0;
    std::size_t j = limit;
    while (stepped < 3 && j > 0 && is_continuation(static_cast<unsigned char>(text[j]))) {
        ++stepped;
        --j;
    }
    if (stepped == 0) return text.substr(0, limit);
    const unsigned char start = static_cast<unsigned char>(text[j]);
    std::size_t length;
    if (start < 0x80)
        length = 1;
    else if (start >= 0xC0 && start <= 0xDF)
        length = 2;
    else if (start >= 0xE0 && start <= 0xEF)
        length = 3;
    else if (start >= 0xF0 && start <= 0xF7)
        length = 4;
    else
        return text.substr(0, limit);
    return length > stepped ? text.substr(0, j) : text.substr(0, limit);
}

}  // namespace wl
