#pragma once
// The Assistant page and its icon font as the program carries them (the
// files resources/assistant/wlx.html and fa-solid-900.woff2, embedded at
// build time).

#include <string>

namespace wl {
namespace resources {

// The built-in Assistant page: one self-contained UTF-8 HTML file.
std::string builtin_assistant_page();
// The built-in icon font (WOFF2).
std::string builtin_assistant_font();

}  // namespace resources
}  // namespace wl
