// Linux has no browser control for the Assistant: the stand-in keeps what
// the program does to its view and prints what the user would see.
#include "platform/console.h"
#include "platform/web_view.h"
#include "platform/web_view_recording.h"

namespace wl {
namespace platform {

template <>
web_view_service& service_slot<web_view_service>::system() {
    static recording_web_view_service instance([](const std::string& line) { current_console().write_line(line); });
    return instance;
}

}  // namespace platform
}  // namespace wl
