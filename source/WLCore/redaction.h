#pragma once
// Secrets never reach the debug log in the clear: code that builds a log text
// puts this marker in place of a key, password, token or proxy credential,
// and in place of uploaded file contents.

#include <string>
#include <vector>

namespace wl {

// "[redacted]"
const std::string& redacted();

// The text with every occurrence of secret replaced by the marker (for a
// known secret inside a message). An empty secret changes nothing.
std::string redact_secret(const std::string& text, const std::string& secret);

// The text with the value of every name=value pair called name replaced by
// the marker, up to the next "&", "#" or the end. A pair counts at the start
// of the text or after "?" or "&": a launch URI's query, a form's fields text.
std::string redact_query_value(const std::string& text, const std::string& name);

// JSON text with the value of every member whose key is one of keys, at any
// depth, replaced by the marker as a JSON string; the rest of the text stays
// as it was. Works on a text that is not valid JSON too (nothing is parsed as
// a whole), so a broken message still loses its secrets.
std::string redact_json_members(const std::string& text, const std::vector<std::string>& keys);

// An address as the log may show it: without its query and fragment (from
// the first "?" or "#" on, escaped or not), which carry session tokens and
// the like, and
// without a user name and password before its host. The scheme, host and
// path stay.
std::string address_for_log(const std::string& address);

}  // namespace wl
