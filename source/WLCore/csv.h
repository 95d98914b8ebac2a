#pragma once
// Quoting of one field of an activity row and its inverse.

#include <string>

namespace wl {

// A field holding a double quote, comma, CR or LF is wrapped in double quotes
// with each inner double quote doubled; any other field is returned as it is.
std::string csv_escape(const std::string& field);

// Removes one level of quoting: the enclosing pair of double quotes (when the
// field is longer than one byte) and then the doubling of inner quotes.
std::string csv_unescape(const std::string& field);

}  // namespace wl
