#pragma once
// The keyboard for tests: records what the program typed, never types, and
// takes a layout of the test's own (recording_keyboard.h is the driver side).
//
//     wl::tests::installed<wl::tests::fake_keyboard> keyboard;
//     keyboard.actions();

#include "platform/input.h"
#include "platform/recording_keyboard.h"

namespace wl {
namespace tests {

class fake_keyboard : public platform::recording_keyboard {
public:
    using service = platform::keyboard_service;
};

}  // namespace tests
}  // namespace wl
