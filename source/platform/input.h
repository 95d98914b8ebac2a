#pragma once
// Synthetic keystrokes into the window that has the keyboard focus, and the
// keyboard layout that says which key types a character. Windows sends them
// for real; Linux has no equivalent for another program's window, so its
// back end is a recording_keyboard (recording_keyboard.h) that keeps what
// would have been typed. Tests install a fake (tests/support/fakes/
// fake_keyboard.h) and read it back.

#include <chrono>
#include <cstdint>
#include <vector>

#include "platform/service_slot.h"
#include "platform/wide_text.h"

namespace wl {
namespace platform {

// Virtual-key codes used by the program.
constexpr std::uint16_t virtual_key_return = 0x0D;
constexpr std::uint16_t virtual_key_control = 0x11;
constexpr std::uint16_t virtual_key_l = 0x4C;

// One synthetic keyboard input: a virtual key, or a UTF-16 unit typed as
// itself whatever the keyboard layout (the way Windows types text that no
// key of the layout may produce, without Shift, AltGr, dead keys or Caps
// Lock in between).
struct key_input {
    std::uint16_t virtual_key = 0;
    bool key_up = false;
    bool unicode = false;
    wide_char unit = 0;  // with unicode

    static key_input key(std::uint16_t virtual_key, bool key_up) { return key_input{virtual_key, key_up, false, 0}; }
    static key_input text(wide_char unit, bool key_up) { return key_input{0, key_up, true, unit}; }

    bool operator==(const key_input& other) const {
        return virtual_key == other.virtual_key && key_up == other.key_up && unicode == other.unicode &&
               unit == other.unit;
    }
    bool operator!=(const key_input& other) const { return !(*this == other); }
};

// Which window has the keyboard focus; 0 when none. Only compared.
using window_id = std::uintptr_t;

class keyboard_service {
public:
    virtual ~keyboard_service() = default;
    // One key event, sent at once.
    virtual void key_event(std::uint16_t virtual_key, bool key_up) = 0;
    // The whole list in one synthetic-input call; gives how many the system
    // took (fewer when, for one, the window in front runs with higher rights).
    virtual std::size_t send_inputs(const std::vector<key_input>& inputs) = 0;
    // Gives the focused program time to act on the keys so far.
    virtual void pause(std::chrono::milliseconds time) = 0;
    // The window in front, which gets the keys.
    virtual window_id foreground_window() = 0;
    // Whether the window's program runs at a higher integrity level than
    // this one (an elevated program while this one is not): the system then
    // drops this program's synthetic input to it without a word. A program
    // whose level cannot be read counts as higher. False for no window.
    virtual bool runs_above_us(window_id window) = 0;
};

// The service the program uses: the system's unless a test installed another.
// The system's own keyboard is service_slot<keyboard_service>::system(),
// implemented per platform.
inline keyboard_service& current_keyboard() { return service_slot<keyboard_service>::current(); }

class recording_keyboard;
// The system keyboard's record where it is a stand-in (Linux); nullptr where
// the keys really go out (Windows).
recording_keyboard* system_keyboard_record();

}  // namespace platform
}  // namespace wl
