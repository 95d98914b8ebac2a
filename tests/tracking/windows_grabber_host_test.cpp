// The Windows grabber's window hosts: a packaged application (or an Android
// one) shows its content inside a host's frame, and the process in front is
// the content's, found among the windows below the host's.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "WLCore/config.h"
#include "support/config_guard.h"
#include "support/fakes/fake_foreground_window.h"
#include "support/installed.h"
#include "tracking/windows_grabber.h"

namespace wl {
namespace tests {
namespace {

class WindowHostTest : public ::testing::Test {
protected:
    WindowHostTest() {
        front_.set_process_files(30, "Calculator.exe", "C:/Program Files/WindowsApps/Calculator.exe");
        front_.set_process_files(40, "Photos.exe", "C:/Program Files/WindowsApps/Photos.exe");
    }

    // What one look finds in front.
    struct answer {
        std::string process_id;
        std::string name;
        std::string path;
    };
    answer look(const scripted_sample& in_front) {
        front_.clear_samples();
        front_.push_sample(in_front);
        windows_grabber grabber(guard_.settings());
        grabber::scan_snapshot one_look(grabber);
        return {grabber.active_process_id(), grabber.active_process_name(), grabber.active_process_path()};
    }

    config_guard guard_;
    installed<fake_foreground_window> front_;
};

TEST_F(WindowHostTest, AHostInFrontNamesTheLastWindowBelowItOfAnotherProcess) {
    const scripted_sample host{10, "ApplicationFrameHost.exe", "C:/Windows/System32/ApplicationFrameHost.exe",
                               "Calculator", ""};
    // The host's own windows, the content's, and the host's again: the
    // last one of another process wins.
    front_.set_descendant_processes(10, {10, 40, 10, 30, 10});
    answer found = look(host);
    EXPECT_EQ(found.process_id, "30");
    EXPECT_EQ(found.name, "Calculator.exe");
    EXPECT_EQ(found.path, "C:/Program Files/WindowsApps/Calculator.exe");

    // The Android subsystem's host, in any letter case.
    front_.set_descendant_processes(11, {40});
    found = look({11, "WsaHost.EXE", "C:/WSA/WsaHost.exe", "Photos", ""});
    EXPECT_EQ(found.process_id, "40");
    EXPECT_EQ(found.name, "Photos.exe");
}

TEST_F(WindowHostTest, AHostWithoutContentOfAnotherProcessAndOtherProgramsStayAsTheyAre) {
    front_.set_descendant_processes(10, {10, 10});
    answer found = look({10, "ApplicationFrameHost.exe", "C:/host.exe", "Settings", ""});
    EXPECT_EQ(found.process_id, "10");
    EXPECT_EQ(found.name, "ApplicationFrameHost.exe");

    // Only a host is searched: an ordinary program with child windows of
    // other processes is itself.
    front_.set_descendant_processes(20, {30});
    found = look({20, "explorer.exe", "C:/Windows/explorer.exe", "Files", ""});
    EXPECT_EQ(found.process_id, "20");
    EXPECT_EQ(found.name, "explorer.exe");
    EXPECT_EQ(found.path, "C:/Windows/explorer.exe");
}

}  // namespace
}  // namespace tests
}  // namespace wl
