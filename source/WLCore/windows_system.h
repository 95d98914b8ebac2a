#pragma once
// Questions about the desktop session and the installation, and typing into
// the focused window. No state of their own: each asks the platform.

#include <cstddef>
#include <cstdint>
#include <functional>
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
// address bar: Ctrl+L, the text, Enter. Blocks for about 350 ms.
void inject_input(const std::string& text);

// Inputs per synthetic-input call.
constexpr std::size_t key_input_limit = 2048;

// The key presses that type text: per UTF-16 unit, Shift down (when the
// lookup asks for Shift), key down, key up, Shift up. A unit goes in only
// when all its inputs fit within limit; the first that does not ends the list.
std::vector<platform::key_input> build_key_inputs(const wide_string& text,
                                                  const std::function<std::int16_t(wide_char)>& scan_key,
                                                  std::size_t limit = key_input_limit);

}  // namespace windows_system
}  // namespace wl
