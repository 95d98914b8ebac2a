#pragma once
// What the program prints of its main job on its console, beside what the
// shell's services print (windows, the tray, balloons, boxes): a line when
// the application or window title in front changes, one when the number of
// completed rows waiting for the next upload changes, and the status line
// where its text or error flag changes (the empty line of a fresh start is
// not printed). Called from the UI's tick on the UI thread; prints through
// the console only.
//
// Window titles and the status line come from other programs and the
// service: they are printed as platform/printable_text.h makes them.

#include <cstddef>
#include <cstdint>
#include <string>

#include "WLCore/config.h"
#include "tracking/activities_manager.h"

namespace wl {

class tracking_view {
public:
    tracking_view(config& settings, activities_manager& activities);

    // Prints what changed since the last call.
    void refresh();

private:
    config& settings_;
    activities_manager& activities_;
    std::string shown_process_;
    std::string shown_title_;
    std::size_t shown_rows_ = 0;
    std::string shown_status_;
    std::uint32_t shown_status_error_ = 0;
};

}  // namespace wl
