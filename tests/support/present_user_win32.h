#pragma once
// What a user at the machine does that a Windows program's idle time sees:
// the pointer moved by one pixel and back (SendInput), for the test windows
// that stand in front of the client under wine.
#ifdef _WIN32

#include <windows.h>

namespace wl {
namespace tests {

inline void nudge_pointer() {
    INPUT moves[2] = {};
    for (INPUT& move : moves) {
        move.type = INPUT_MOUSE;
        move.mi.dwFlags = MOUSEEVENTF_MOVE;
    }
    moves[0].mi.dx = 1;
    moves[1].mi.dx = -1;
    SendInput(2, moves, sizeof(INPUT));
}

}  // namespace tests
}  // namespace wl

#endif
