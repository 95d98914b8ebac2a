#pragma once
// Base64 (RFC 4648, standard alphabet, "=" padding) for bytes that must live
// in text, such as protected credentials in the settings file.

#include <optional>
#include <string>

namespace wl {

std::string base64_encode(const std::string& bytes);

// Strict: only the canonical encoding of some bytes is accepted (length a
// multiple of four, no white space, padding only at the end, unused bits
// zero); anything else gives nothing.
std::optional<std::string> base64_decode(const std::string& text);

}  // namespace wl
