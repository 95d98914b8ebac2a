#include "platform/fake_input.h"
#include "platform/input.h"

namespace wl {
namespace platform {
namespace {

recording_keyboard& stand_in() {
    static recording_keyboard instance;
    return instance;
}

}  // namespace

keyboard_service& system_keyboard() { return stand_in(); }

recording_keyboard* system_keyboard_record() { return &stand_in(); }

}  // namespace platform
}  // namespace wl
