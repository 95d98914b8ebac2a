#pragma once
// The UTF-8 and UTF-16 conversions of the whole program. They live at the
// bottom layer because the platform back ends meet UTF-8 file names and
// environment texts too; the core re-exports them (WLCore/wl_utf8.h). No
// conversion fails: every undecodable unit becomes U+FFFD.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/wide_text.h"

namespace wl {
namespace platform {
namespace unicode {

using code_points = std::vector<std::uint32_t>;

// Lenient decoding; surrogate halves from three-byte sequences are kept for
// pair_surrogates.
code_points decode_utf8(const std::string& text);
// Joins high+low halves; every other half becomes U+FFFD.
code_points pair_surrogates(const code_points& list);
std::string encode_utf8(const code_points& list);

std::string utf8_from_utf16(const wide_string& text);
wide_string utf8_to_utf16(const std::string& text);

}  // namespace unicode
}  // namespace platform
}  // namespace wl
