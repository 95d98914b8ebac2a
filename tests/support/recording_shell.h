#pragma once
// A shell for the UI logic's tests: the real tick, actions and
// troubleshooting data of wl::desktop_ui over a shell that records every
// platform operation (recording_ui.h's driver reads them back).
//
//     wl::tests::config_guard settings;
//     wl::tests::installed_ui<wl::tests::recording_shell> shell;  // ui::instance() is it
//     shell.on_window_ready();
//     shell.event_handler();
//     EXPECT_EQ(shell.calls_named("set_tray_state"), ...);

#include "desktop/ui/desktop_ui.h"
#include "support/recording_ui.h"

namespace wl {
namespace tests {

extern template class recording_over<desktop_ui>;
using recording_shell = recording_over<desktop_ui>;

}  // namespace tests
}  // namespace wl
