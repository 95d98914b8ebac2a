#pragma once
// What the program without a desktop shell shows of its main job: a line
// when the application or window title in front changes, and one when the
// number of completed rows waiting for the next upload changes. Called from
// the UI's tick on the UI thread; prints through the console only.

#include <cstddef>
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
};

}  // namespace wl
