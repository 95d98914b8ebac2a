#include "platform/unicode.h"

namespace wl {
namespace platform {
namespace unicode {
namespace {

constexpr std::uint32_t replacement = 0xFFFD;

bool is_continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

}  // namespace

code_points decode_utf8(const std::string& text) {
    code_points out;
    out.reserve(text.size());
    const std::size_t size = text.size();
    std::size_t i = 0;
    while (i < size) {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x80) {
            out.push_back(lead);
            ++i;
            continue;
        }
        std::size_t length;
        std::uint32_t value;
        std::uint32_t smallest;
        if (lead >= 0xC0 && lead <= 0xDF) {
            length = 2, value = lead & 0x1F, smallest = 0x80;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3, value = lead & 0x0F, smallest = 0x800;
        } else if (lead >= 0xF0 && lead <= 0xF7) {
            length = 4, value = lead & 0x07, smallest = 0x10000;
        } else {
            // A continuation byte without a lead, or a byte that is never valid.
            out.push_back(replacement);
            ++i;
            continue;
        }
        if (i + length > size) {
            out.push_back(replacement);
            ++i;
            continue;
        }
        bool complete = true;
        for (std::size_t k = 1; k < length; ++k) {
            const unsigned char next = static_cast<unsigned char>(text[i + k]);
            if (!is_continuation(next)) {
                complete = false;
                break;
            }
            value = (value << 6) | (next & 0x3F);
        }
        if (!complete) {
            // Only the lead is consumed; the byte that stopped it starts the next character.
            out.push_back(replacement);
            ++i;
            continue;
        }
        out.push_back((value < smallest || value > 0x10FFFF) ? replacement : value);
        i += length;
    }
    return out;
}

code_points pair_surrogates(const code_points& list) {
    code_points out;
    out.reserve(list.size());
    for (std::size_t j = 0; j < list.size(); ++j) {
        const std::uint32_t value = list[j];
        if (value <= 0xD7FF || (value >= 0xE000 && value <= 0x10FFFF)) {
            out.push_back(value);
        } else if (value >= 0xD800 && value <= 0xDBFF && j + 1 < list.size() && list[j + 1] >= 0xDC00 &&
                   list[j + 1] <= 0xDFFF) {
            out.push_back(0x10000 + (value - 0xD800) * 0x400 + (list[j + 1] - 0xDC00));
            ++j;
        } else {
            out.push_back(replacement);
        }
    }
    return out;
}

std::string encode_utf8(const code_points& list) {
    std::string out;
    out.reserve(list.size());
    for (std::uint32_t v : list) {
        if (v < 0x80) {
            out += static_cast<char>(v);
        } else if (v < 0x800) {
            out += static_cast<char>(0xC0 | (v >> 6));
            out += static_cast<char>(0x80 | (v & 0x3F));
        } else if (v <= 0xFFFF) {
            out += static_cast<char>(0xE0 | (v >> 12));
            out += static_cast<char>(0x80 | ((v >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (v & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (v >> 18));
            out += static_cast<char>(0x80 | ((v >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((v >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (v & 0x3F));
        }
    }
    return out;
}

std::string utf8_from_utf16(const wide_string& text) {
    code_points units(text.begin(), text.end());
    return encode_utf8(pair_surrogates(units));
}

wide_string utf8_to_utf16(const std::string& text) {
    wide_string out;
    out.reserve(text.size());
    for (std::uint32_t v : pair_surrogates(decode_utf8(text))) {
        if (v > 0xFFFF) {
            out += static_cast<wide_char>(0xD800 + ((v - 0x10000) >> 10));
            out += static_cast<wide_char>(0xDC00 | (v & 0x3FF));
        } else {
            out += static_cast<wide_char>(v);
        }
    }
    return out;
}

}  // namespace unicode
}  // namespace platform
}  // namespace wl
