#pragma once
// A window of the platform's own, as the services that create and use windows
// hand it to each other (the window service makes one; the notification-area
// icon, the web view and the dialogs attach to it). Code above the platform
// layer holds it as an opaque value and never looks inside.

#include <cstdint>

namespace wl {
namespace platform {

struct native_window {
    // The platform's handle (a window handle on Windows; a stand-in's own
    // number on Linux); 0 for none.
    std::uintptr_t value = 0;

    explicit operator bool() const { return value != 0; }
    friend bool operator==(native_window a, native_window b) { return a.value == b.value; }
    friend bool operator!=(native_window a, native_window b) { return a.value != b.value; }
};

}  // namespace platform
}  // namespace wl
