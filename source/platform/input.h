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
constexpr std::uint16_t virtual_key_shift = 0x10;
constexpr std::uint16_t virtual_key_control = 0x11;
constexpr std::uint16_t virtual_key_l = 0x4C;

// The Shift bit of a layout lookup's shift-state byte.
constexpr std::int16_t key_scan_shift = 0x100;

struct key_input {
    std::uint16_t virtual_key = 0;
    bool key_up = false;

    bool operator==(const key_input& other) const {
        return virtual_key == other.virtual_key && key_up == other.key_up;
    }
    bool operator!=(const key_input& other) const { return !(*this == other); }
};

class keyboard_service {
public:
    virtual ~keyboard_service() = default;
    // The key that types one UTF-16 unit in the current thread's keyboard
    // layout: the virtual-key code in the low byte, the shift state in the
    // high byte (key_scan_shift for Shift); -1 when no key types it.
    virtual std::int16_t scan_key(wide_char unit) = 0;
    // One key event, sent at once.
    virtual void key_event(std::uint16_t virtual_key, bool key_up) = 0;
    // The whole list in one synthetic-input call; gives how many the system
    // took.
    virtual std::size_t send_inputs(const std::vector<key_input>& inputs) = 0;
    // Gives the focused program time to act on the keys so far.
    virtual void pause(std::chrono::milliseconds time) = 0;
};

// The service the program uses: the system's unless a test installed another.
// The system's own keyboard is service_slot<keyboard_service>::system(),
// implemented per platform.
inline keyboard_service& current_keyboard() { return service_slot<keyboard_service>::current(); }

class recording_keyboard;
// The system keyboard's record where it is a stand-in (Linux); nullptr where
// the keys really go out (Windows).
recording_keyboard* system_keyboard_record();

// The US English layout's answers for ASCII, as the Windows lookup gives them;
// -1 for every other unit.
std::int16_t us_english_scan_key(wide_char unit);

}  // namespace platform
}  // namespace wl
