#include "desktop/shell/focus_progress.h"

namespace wl {

std::optional<std::int64_t> focus_progress_value(std::int64_t total, std::int64_t remaining) {
    if (total <= 0) return std::nullopt;
    std::int64_t value = total - remaining;
    if (static_cast<double>(value) / static_cast<double>(total) < 0.02) {
        value = static_cast<std::int64_t>(static_cast<double>(total) * 0.02);
    }
    if (value >= total) return std::nullopt;
    return value;
}

}  // namespace wl
