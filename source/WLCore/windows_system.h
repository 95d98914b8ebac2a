#pragma once
// Questions about the desktop session and the installation, and typing into
// the focused window. No state of their own: each asks the platform.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/input.h"
#include "platform/wide_text.h"

namespace wl {
namespace windows_system {

// Seconds since the session's last keyboard or mouse input; 0 when the
// system cannot tell (the user then counts as active).
double get_idle_seconds();

// The user's temporary folder, UTF-8 with "/" separators, ending in "/".
std::string get_temp_path();

// The running program's folder, UTF-8 with "/" separators, no trailing "/".
std::string get_exe_dir();

// Types text (UTF-8) into the focused window as an address into a browser's
// address bar: Ctrl+L, the text, Enter. Blocks for about 350 ms. It types
// only into the window that was in front when it began: when another window
// comes to the front, or the system takes fewer keys than sent, it stops
// (and logs) before Enter. Nothing is typed into a program that runs with
// higher rights than this one, which the system would drop every key to
// (that is logged). Gives whether the whole text and Enter went out.
bool inject_input(const std::string& text);
// The same into a window the caller looked at: when another window is in
// front already, nothing at all is sent (and that is logged).
bool inject_input(const std::string& text, platform::window_id window);

// Inputs per synthetic-input call.
constexpr std::size_t key_input_limit = 2048;

// The inputs that type text as itself, whatever the keyboard layout: per
// UTF-16 unit a down and an up of that unit. A character beyond the basic
// plane (a surrogate pair) goes in whole or not at all; the first character
// whose inputs no longer fit within limit ends the list.
std::vector<platform::key_input> build_key_inputs(const wide_string& text, std::size_t limit = key_input_limit);

}  // namespace windows_system
}  // namespace wl
