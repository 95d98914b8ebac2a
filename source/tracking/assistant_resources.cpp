#include "tracking/assistant_resources.h"

#include <cstddef>

namespace wl {
namespace resources {

// Generated from resources/ by the build (see cmake/Embed.cmake).
extern const unsigned char builtin_assistant_page_bytes[];
extern const std::size_t builtin_assistant_page_bytes_size;
extern const unsigned char builtin_assistant_font_bytes[];
extern const std::size_t builtin_assistant_font_bytes_size;

std::string builtin_assistant_page() {
    return std::string(reinterpret_cast<const char*>(builtin_assistant_page_bytes), builtin_assistant_page_bytes_size);
}

std::string builtin_assistant_font() {
    return std::string(reinterpret_cast<const char*>(builtin_assistant_font_bytes), builtin_assistant_font_bytes_size);
}

}  // namespace resources
}  // namespace wl
