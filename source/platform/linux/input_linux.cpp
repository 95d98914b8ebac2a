#include "platform/input.h"
#include "platform/recording_keyboard.h"

namespace wl {
namespace platform {
namespace {

recording_keyboard& stand_in() {
    static recording_keyboard instance;
    return instance;
}

}  // namespace

template <>
keyboard_service& service_slot<keyboard_service>::system() {
    return stand_in();
}

recording_keyboard* system_keyboard_record() { return &stand_in(); }

}  // namespace platform
}  // namespace wl
