#include "desktop/tracking_view.h"

#include "platform/console.h"

namespace wl {

tracking_view::tracking_view(config& settings, activities_manager& activities)
    : settings_(settings), activities_(activities) {}

void tracking_view::refresh() {
    platform::console_service& console = platform::current_console();
    const std::string process = settings_.get_current_process_name();
    const std::string title = settings_.get_current_window_title();
    if ((process != shown_process_ || title != shown_title_) && !(process.empty() && title.empty())) {
        shown_process_ = process;
        shown_title_ = title;
        console.write_line("Tracking: " + process + " | " + title);
    }
    const std::size_t rows = activities_.pending_rows();
    if (rows != shown_rows_) {
        if (rows > shown_rows_) {
            console.write_line("Recorded: " + std::to_string(rows) + " row" + (rows == 1 ? "" : "s") +
                               " waiting for the next upload");
        } else {
            console.write_line("Written: the waiting rows went into an activity file for upload");
        }
        shown_rows_ = rows;
    }
}

}  // namespace wl
