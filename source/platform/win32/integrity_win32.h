#pragma once
// Integrity levels: the system drops synthetic input and window messages
// from a program to a window of a program at a higher level (an elevated
// program while this one is not) without telling the sender, so the back
// ends that type or send look first.

#include <windows.h>

namespace wl {
namespace platform {
namespace win32 {

// Whether the program of the window runs at a higher integrity level than
// this one; a program whose level cannot be read counts as higher. False for
// no window and for this program's own windows.
bool runs_above_us(HWND window);

}  // namespace win32
}  // namespace platform
}  // namespace wl
