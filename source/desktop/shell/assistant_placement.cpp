#include "desktop/shell/assistant_placement.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace wl {
namespace assistant_placement {

namespace {

constexpr std::int32_t standard_dpi = 96;

std::int32_t clamp_to_int32(std::int64_t value) {
    constexpr std::int64_t lowest = std::numeric_limits<std::int32_t>::min();
    constexpr std::int64_t highest = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(std::min(std::max(value, lowest), highest));
}

}  // namespace

std::int32_t scale_for_dpi(std::int32_t length, std::int32_t dpi) {
    if (dpi <= 0) dpi = standard_dpi;
    const std::int64_t product = static_cast<std::int64_t>(length) * dpi;
    const std::int64_t half = standard_dpi / 2;
    const std::int64_t rounded = product >= 0 ? (product + half) / standard_dpi : -((-product + half) / standard_dpi);
    return clamp_to_int32(rounded);
}

client_size wanted_client_size(std::int32_t assistant_width, std::int32_t assistant_height) {
    client_size wanted;
    if (assistant_width >= 1) wanted.width = assistant_width;
    if (assistant_height >= 1) wanted.height = assistant_height;
    return wanted;
}

window_size place(const rectangle& work_area, std::int32_t dpi, std::int32_t assistant_width,
                  std::int32_t assistant_height, const frame_thickness& frame) {
    const client_size wanted = wanted_client_size(assistant_width, assistant_height);
    const std::int32_t margin = scale_for_dpi(edge_margin, dpi);
    const std::int64_t window_width = static_cast<std::int64_t>(scale_for_dpi(wanted.width, dpi)) + frame.width();
    const std::int64_t window_height = static_cast<std::int64_t>(scale_for_dpi(wanted.height, dpi)) + frame.height();
    window_size placed;
    // A work area narrower than the margin still gets a window of 1 pixel,
    // never one of no or negative size.
    placed.width = clamp_to_int32(
        std::max<std::int64_t>(1, std::min<std::int64_t>(window_width, std::int64_t{work_area.width()} - margin)));
    placed.height = clamp_to_int32(
        std::max<std::int64_t>(1, std::min<std::int64_t>(window_height, std::int64_t{work_area.height()} - margin)));
    placed.x = work_area.right - margin - placed.width;
    placed.y = work_area.top + margin;
    placed.client_width = std::max(1, placed.width - frame.width());
    placed.client_height = std::max(1, placed.height - frame.height());
    return placed;
}

sizing apply_size(std::int32_t client_width, std::int32_t client_height, std::int32_t dpi, const rectangle& work_area,
                  const rectangle& current, const frame_thickness& frame) {
    const std::int64_t width = std::max(1, scale_for_dpi(client_width, dpi));
    const std::int64_t height = std::max(1, scale_for_dpi(client_height, dpi));
    const std::int32_t margin = scale_for_dpi(edge_margin, dpi);

    sizing sized;
    window_size& size = sized.size;
    size.width = clamp_to_int32(
        std::max<std::int64_t>(1, std::min<std::int64_t>(std::int64_t{work_area.width()} - margin, width + frame.width())));
    size.client_width = std::max(1, size.width - frame.width());
    size.height = clamp_to_int32(std::max<std::int64_t>(
        1, std::min<std::int64_t>(std::int64_t{work_area.height()} - margin, height + frame.height())));
    size.client_height = std::max(1, size.height - frame.height());

    size.x = current.left;
    if (std::int64_t{current.left} + size.width > std::int64_t{work_area.right} - margin) {
        size.x = work_area.right - margin - size.width;
    }
    size.x = std::max(size.x, work_area.left);
    size.y = current.top;
    if (std::int64_t{current.top} + size.height > work_area.bottom) size.y = work_area.bottom - size.height;
    size.y = std::max(size.y, work_area.top);

    sized.grows = size.width > current.width() || size.height > current.height();
    return sized;
}

bool resize_protocol::begin(const sizing& sized, bool has_view) {
    pending_ = false;
    ++serial_;
    if (!sized.grows || !has_view) return false;
    pending_ = true;
    pending_size_ = sized.size;
    return true;
}

std::optional<window_size> resize_protocol::acknowledge(std::int32_t width, std::int32_t height) {
    if (!pending_) return std::nullopt;
    const auto near = [](std::int64_t a, std::int64_t b) { return std::llabs(a - b) <= acknowledgement_tolerance; };
    if (!near(width, pending_size_.client_width) || !near(height, pending_size_.client_height)) return std::nullopt;
    return commit(serial_);
}

std::optional<window_size> resize_protocol::timer_expired() { return commit(serial_); }

std::optional<window_size> resize_protocol::commit(std::int32_t serial) {
    if (!pending_ || serial != serial_) return std::nullopt;
    pending_ = false;
    return pending_size_;
}

void resize_protocol::cancel() { pending_ = false; }

}  // namespace assistant_placement
}  // namespace wl
