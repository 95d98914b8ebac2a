#pragma once
// UTF-8 inside the program, UTF-16 at the operating system's boundary. No
// conversion fails: every undecodable unit becomes U+FFFD.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/wide_text.h"

namespace wl {

using code_points = std::vector<std::uint32_t>;

// Lenient decoding; surrogate halves from three-byte sequences are kept for
// pair_surrogates.
code_points decode_utf8(const std::string& text);
// Joins high+low halves; every other half becomes U+FFFD.
code_points pair_surrogates(const code_points& list);
std::string encode_utf8(const code_points& list);

std::string utf8_from_utf16(const wide_string& text);
wide_string utf8_to_utf16(const std::string& text);

std::string to_str(const wide_string& text);
// Up to the first NUL; a null pointer gives an empty text.
std::string to_str(const wide_char* text);
wide_string to_wstr(const std::string& text);

// The text repaired into valid UTF-8.
std::string utf8_sanitize(const std::string& text);
// A prefix of at most limit bytes that does not end inside a character.
std::string utf8_truncate(const std::string& text, std::size_t limit);

}  // namespace wl
