// What the program without a desktop shell prints of its main job: a line
// per change of the window in front, and the rows waiting for upload.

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

}  // namespace
}  // namespace tests
}  // namespace wl
