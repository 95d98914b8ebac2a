#pragma once
// Text from other programs and the service (window titles, alerts, boxes,
// the status line) as it may be printed on a terminal: its control
// characters (C0, DEL and the C1 range) as blanks, so that none of it can
// move the cursor, recolour the terminal or set its title.

#include <string>

namespace wl {
namespace platform {

std::string printable_text(const std::string& text);

}  // namespace platform
}  // namespace wl
