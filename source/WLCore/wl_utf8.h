#pragma once
// UTF-8 inside the program, UTF-16 at the operating system's boundary. No
// conversion fails: every undecodable unit becomes U+FFFD.

#include <cstddef>
#include <string>

#include "platform/unicode.h"
#include "platform/wide_text.h"

namespace wl {

// The conversion engine is the platform layer's, shared with its back ends.
using platform::unicode::code_points;
using platform::unicode::decode_utf8;
using platform::unicode::encode_utf8;
using platform::unicode::pair_surrogates;
using platform::unicode::utf8_from_utf16;
using platform::unicode::utf8_to_utf16;

std::string to_str(const wide_string& text);
// Up to the first NUL; a null pointer gives an empty text.
std::string to_str(const wide_char* text);
wide_string to_wstr(const std::string& text);

// The text repaired into valid UTF-8.
std::string utf8_sanitize(const std::string& text);
// A prefix of at most limit bytes that does not end inside a character.
std::string utf8_truncate(const std::string& text, std::size_t limit);

}  // namespace wl
