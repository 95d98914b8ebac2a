// What the program prints of its main job on its console: a line per change
// of the window in front, of the rows waiting for upload and of the status
// line, with outside text unable to steer the terminal.

#include "desktop/tracking_view.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/config_guard.h"
#include "support/fakes/fake_console.h"
#include "support/installed.h"
#include "tracking/activities_manager.h"

namespace wl {
namespace tests {
namespace {

TEST(TrackingViewTest, PrintsEachChangeOnceAndNothingWhileNothingChanges) {
    installed<fake_console> console;
    config_guard guard;
    activities_manager activities;
    tracking_view view(guard.settings(), activities);

    view.refresh();  // nothing in front yet, no rows
    guard.settings().set_current_process_name("editor");
    guard.settings().set_current_window_title("notes.txt");
    view.refresh();
    view.refresh();
    guard.settings().set_current_window_title("todo.txt");
    {
        std::lock_guard<std::mutex> lock(activities.mutex);
        activities.current_log.push_back("row 1\r\n");
    }
    view.refresh();
    {
        std::lock_guard<std::mutex> lock(activities.mutex);
        activities.current_log.push_back("row 2\r\n");
    }
    view.refresh();
    {
        std::lock_guard<std::mutex> lock(activities.mutex);
        activities.current_log.clear();
    }
    view.refresh();
    view.refresh();

    const std::vector<std::string> expected = {
        "Tracking: editor | notes.txt",
        "Tracking: editor | todo.txt",
        "Recorded: 1 row waiting for the next upload",
        "Recorded: 2 rows waiting for the next upload",
        "Written: the waiting rows went into an activity file for upload",
    };
    EXPECT_EQ(console.lines(), expected);
}

// The status line where its text or its error flag changes, once each; red
// only on a terminal. Titles and status texts come from elsewhere: their
// control characters (an escape, a C1 control) print as blanks.
TEST(TrackingViewTest, PrintsTheStatusLineWhereItChangesAndNoControlCharacterFromOutside) {
    installed<fake_console> console;
    config_guard guard;
    activities_manager activities;
    tracking_view view(guard.settings(), activities);
    config& settings = guard.settings();

    view.refresh();  // the empty status of a fresh start prints nothing
    settings.set_status("No connection to the service", true);
    view.refresh();
    view.refresh();
    settings.set_status("No connection to the service", false);
    view.refresh();
    settings.set_current_process_name("shell");
    settings.set_current_window_title("\x1b]0;owned\x07 title \xc2\x9b" "2J");
    settings.set_status("Server says \x1b[31mhi", false);
    view.refresh();
    console.set_terminal(true);
    settings.set_status("Upload failed", true);
    view.refresh();

    const std::vector<std::string> expected = {
        "Status: No connection to the service",
        "Status: No connection to the service",
        "Tracking: shell |  ]0;owned  title  2J",
        "Status: Server says  [31mhi",
        "\x1b[1;31mStatus:\x1b[0m Upload failed",
    };
    EXPECT_EQ(console.lines(), expected);
}

}  // namespace
}  // namespace tests
}  // namespace wl
