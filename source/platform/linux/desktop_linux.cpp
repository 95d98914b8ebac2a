// The Linux desktop has no window system of the program's own: the message
// loop, the dialogs and the notification area are the headless desktop,
// which prints what a user would see through the console service.
#include "platform/console.h"
#include "platform/headless_desktop.h"
#include "platform/printable_text.h"

namespace wl {
namespace platform {
namespace {

headless_desktop& linux_desktop() {
    // Balloons and captions carry the service's and other programs' text.
    static headless_desktop desktop([](const std::string& line) { current_console().write_line(printable_text(line)); });
    return desktop;
}

}  // namespace

message_loop_service& system_message_loop() { return linux_desktop(); }
dialog_service& system_dialogs() { return linux_desktop(); }
notification_area_service& system_notification_area() { return linux_desktop(); }

}  // namespace platform
}  // namespace wl
