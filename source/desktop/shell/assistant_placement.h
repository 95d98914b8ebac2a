#pragma once
// Where the Assistant window goes and how big it gets: the top-right corner
// of its monitor's work area, 20 device-independent pixels in from the top
// and right edges, at the size the page asks for, never past the work area.
// A window that grows first widens the page inside its old frame and grows
// the frame once the page has laid itself out at the new size (its
// "resize_frame_ready" within 4 pixels) or 120 ms have passed; one that
// shrinks or has no page changes at once.
//
// Pure arithmetic on screen pixels: the window code reads the work area, the
// DPI and the frame thickness from the system, and moves the window to what
// these give.

#include <chrono>
#include <cstdint>
#include <optional>

namespace wl {
namespace assistant_placement {

constexpr std::int32_t default_client_width = 300;   // device-independent pixels
constexpr std::int32_t default_client_height = 200;
constexpr std::int32_t edge_margin = 20;
constexpr std::int32_t acknowledgement_tolerance = 4;  // pixels
constexpr std::chrono::milliseconds acknowledgement_timeout{120};

// A rectangle on the screen, in pixels; right and bottom are exclusive.
struct rectangle {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;

    std::int32_t width() const { return right - left; }
    std::int32_t height() const { return bottom - top; }
};

// How far the window's frame (borders and caption) reaches beyond its client
// area on each side, in pixels at the window's DPI.
struct frame_thickness {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;

    std::int32_t width() const { return left + right; }
    std::int32_t height() const { return top + bottom; }
};

// A window's place and size, and the client area inside it, in pixels.
struct window_size {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t client_width = 0;
    std::int32_t client_height = 0;

    friend bool operator==(const window_size& a, const window_size& b) {
        return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height &&
               a.client_width == b.client_width && a.client_height == b.client_height;
    }
};

// A length in device-independent pixels at the DPI, multiplied and divided
// in integers and rounded to the nearest pixel (halves away from zero), as
// the system's MulDiv does. An unknown DPI (0 or less) counts as 96.
std::int32_t scale_for_dpi(std::int32_t length, std::int32_t dpi);

// The client size the page asked for, in device-independent pixels: 300
// wide and 200 high where it asked for nothing (below 1).
struct client_size {
    std::int32_t width = default_client_width;
    std::int32_t height = default_client_height;
};
client_size wanted_client_size(std::int32_t assistant_width, std::int32_t assistant_height);

// Showing the window: the page's size (or the defaults) at the DPI, cut to
// the work area less the margin, in the work area's top-right corner.
window_size place(const rectangle& work_area, std::int32_t dpi, std::int32_t assistant_width,
                  std::int32_t assistant_height, const frame_thickness& frame);

// A new client size (device-independent pixels) for the window that now
// covers `current`: at least 1 pixel each way, cut to the work area less the
// margin; the window keeps its left and top edges unless its right edge
// would pass the margin or its bottom edge the work area, and never leaves
// the work area's left or top.
struct sizing {
    window_size size;
    bool grows = false;  // wider or taller than `current`
};
sizing apply_size(std::int32_t client_width, std::int32_t client_height, std::int32_t dpi, const rectangle& work_area,
                  const rectangle& current, const frame_thickness& frame);

// The page side of growing: a grown size waits for the page's
// acknowledgement or the timer; a newer size replaces one still waiting.
class resize_protocol {
public:
    // A size was applied. True when it now waits (set the view to the new
    // client size inside the old frame and arm the timer; when the timer
    // cannot be armed, commit(serial()) at once); false when the window is
    // to be moved and sized now.
    bool begin(const sizing& sized, bool has_view);
    // The page's "resize_frame_ready" with its inner size in pixels: the
    // size to commit when it matches the waiting one within the tolerance.
    std::optional<window_size> acknowledge(std::int32_t width, std::int32_t height);
    // The acknowledgement timer ran out: the waiting size, if any.
    std::optional<window_size> timer_expired();
    // The waiting size when `serial` is still the latest request.
    std::optional<window_size> commit(std::int32_t serial);
    // The window or its view went away: nothing waits any more.
    void cancel();

    bool pending() const { return pending_; }
    std::int32_t serial() const { return serial_; }
    const window_size& pending_size() const { return pending_size_; }

private:
    bool pending_ = false;
    std::int32_t serial_ = 0;
    window_size pending_size_;
};

}  // namespace assistant_placement
}  // namespace wl
