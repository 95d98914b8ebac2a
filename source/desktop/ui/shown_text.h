#pragma once
// Text from outside the program (the service's alerts and messages, error
// texts, other programs' window titles and addresses) as the UI hands it to
// a window, a balloon or the page: valid UTF-8 and bounded, cut on a
// character boundary. Every such text goes through it once, where it enters
// the UI.

#include <cstddef>
#include <string>

namespace wl {

// Balloons, message boxes and the status line show far less than this.
constexpr std::size_t shown_text_limit = 2048;

std::string shown_text(const std::string& text, std::size_t limit = shown_text_limit);

}  // namespace wl
