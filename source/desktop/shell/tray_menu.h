#pragma once
// The notification-area icon's menu, built afresh from the user's state
// (ui_state) each time it opens: which items show, which are greyed, and
// the status line at its top. Pure: the shell shows what this gives and
// carries out the command chosen (windows_ui::on_tray_command).

#include <string>

#include "desktop/ui/desktop_ui.h"
#include "platform/notification_area.h"

namespace wl {

// The menu's first line: the pause, focus session or timer with its minutes,
// "Outside logging hours" or "No session running"; empty when not signed in.
std::string tray_status_text(const ui_state& state);

// The help centre's page that "Help Center" opens (a build setting).
std::string help_center_url();

// The items from top to bottom. While Strict Focus locks a focus session,
// stopping it, turning Strict Focus off, logging out and quitting are greyed.
platform::menu build_tray_menu(const ui_state& state);

}  // namespace wl
