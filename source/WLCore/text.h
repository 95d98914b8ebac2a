#pragma once
// Small byte-wise text helpers: percent-encoding, the blank test, splitting
// at a delimiter and ASCII lower case.

#include <string>
#include <vector>

namespace wl {

// Percent-encodes the text up to its first NUL: ASCII letters, digits and
// "-", ".", "_", "~" stay; every other byte becomes "%XX" (upper-case hex).
// Empty when the escaper fails.
std::string url_escape(const std::string& text);

// True for an empty text and for one made only of the six ASCII white-space
// bytes (blank, tab, LF, VT, FF, CR), whatever the process's locale.
bool is_blank(const std::string& text);

// Splits at every occurrence of the delimiter, keeping empty pieces: "" gives
// one empty piece, "a&" gives "a" and "". An empty delimiter gives the text
// as the only piece.
std::vector<std::string> split_string(const std::string& text, const std::string& delimiter);

// The text with "A" to "Z" made lower case; every other byte, UTF-8 ones
// included, stays as it is, whatever the process's locale.
std::string ascii_lower(std::string text);

}  // namespace wl
