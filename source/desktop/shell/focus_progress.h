#pragma once
// The progress of a focus session on the Assistant's taskbar button: how much
// of the session's length has passed, at least 2 % once it has started, so a
// started session always shows. Arithmetic only; the shell's 50 ms timer
// asks it each tick and shows (or removes) what it gives.

#include <cstdint>
#include <optional>

namespace wl {

// The value to show out of `total` seconds with `remaining` seconds left;
// none once the session is over (nothing left, or a total of 0 or less,
// which has no fraction to show).
std::optional<std::int64_t> focus_progress_value(std::int64_t total, std::int64_t remaining);

}  // namespace wl
