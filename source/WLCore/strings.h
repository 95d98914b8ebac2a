#pragma once
// The English texts of the status line, the notification-area menu, balloon
// alerts and the focus-session window, looked up by message key.

#include <cstddef>
#include <string>

namespace wl {

// The text for `key`; a key the table lacks gives the key itself, so a
// missing text never hides a message.
std::string get_string(const std::string& key);

// The text for `key` with its first three "%$%" placeholders filled by `a`,
// `b` and `c` in order. Arguments are inserted as they are; a text without a
// placeholder is given unchanged.
std::string format_string(const std::string& key, const std::string& a = std::string(),
                          const std::string& b = std::string(), const std::string& c = std::string());

#if defined(WENDLOW_TEST_SEAMS)
namespace tests {
// Number of entries of the table (building it when needed).
std::size_t string_table_size();
}  // namespace tests
#endif

}  // namespace wl
