#include "desktop/ui/shown_text.h"

#include "WLCore/wl_utf8.h"

namespace wl {

std::string shown_text(const std::string& text, std::size_t limit) {
    // Cut first: repairing a whole text of any size would cost what the
    // sender chose.
    return utf8_truncate(utf8_sanitize(text.size() > limit ? text.substr(0, limit) : text), limit);
}

}  // namespace wl
