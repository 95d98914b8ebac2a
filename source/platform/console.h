#pragma once
// The program's standard output as a line printer: whether it is a terminal
// that shows colour codes as colour, and one line at a time, flushed at
// once. Tests install a fake through the service's slot to read the lines
// back.

#include <string>

#include "platform/service_slot.h"

namespace wl {
namespace platform {

class console_service {
public:
    virtual ~console_service() = default;
    // True when standard output is a terminal that turns colour codes into
    // colour (on Windows: a console with virtual-terminal processing on).
    virtual bool is_terminal() = 0;
    // Writes the text and a line feed to standard output and flushes it.
    virtual void write_line(const std::string& text) = 0;
};

inline console_service& current_console() { return service_slot<console_service>::current(); }

// The system's own answers (implemented per platform).
bool system_stdout_is_terminal();
void system_write_stdout_line(const std::string& text);

}  // namespace platform
}  // namespace wl
