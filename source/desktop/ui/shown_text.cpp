#include "desktop/ui/shown_text.h"

#include "WLCore/wl_utf8.h"

namespace wl {

namespace {

// Well-formed UTF-8 (no overlong forms, no surrogates, nothing past
// U+10FFFF): the text that repairing would give back unchanged.
bool is_well_formed_utf8(const std::string& text) {
    const std::size_t size = text.size();
    for (std::size_t i = 0; i < size;) {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x80) {
            ++i;
            continue;
        }
        std::size_t length = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xbf;
        if (lead >= 0xc2 && lead <= 0xdf) {
            length = 2;
        } else if (lead >= 0xe0 && lead <= 0xef) {
            length = 3;
            if (lead == 0xe0) low = 0xa0;
            if (lead == 0xed) high = 0x9f;
        } else if (lead >= 0xf0 && lead <= 0xf4) {
            length = 4;
            if (lead == 0xf0) low = 0x90;
            if (lead == 0xf4) high = 0x8f;
        } else {
            return false;
        }
        if (i + length > size) return false;
        const unsigned char second = static_cast<unsigned char>(text[i + 1]);
        if (second < low || second > high) return false;
        for (std::size_t k = 2; k < length; ++k) {
            const unsigned char next = static_cast<unsigned char>(text[i + k]);
            if (next < 0x80 || next > 0xbf) return false;
        }
        i += length;
    }
    return true;
}

}  // namespace

std::string shown_text(const std::string& text, std::size_t limit) {
    if (text.size() <= limit && is_well_formed_utf8(text)) return text;
    // Cut first: repairing a whole text of any size would cost what the
    // sender chose.
    return utf8_truncate(utf8_sanitize(text.size() > limit ? text.substr(0, limit) : text), limit);
}

}  // namespace wl
