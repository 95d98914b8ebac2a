#include "desktop/tracking_view.h"

#include "platform/console.h"
#include "platform/printable_text.h"

namespace wl {

namespace {

constexpr const char* colour_error = "\x1b[1;31m";
constexpr const char* colour_reset = "\x1b[0m";

}  // namespace

tracking_view::tracking_view(config& settings, activities_manager& activities)
    : settings_(settings), activities_(activities) {}

void tracking_view::refresh() {
    platform::console_service& console = platform::current_console();
    const std::string process = settings_.get_current_process_name();
    const std::string title = settings_.get_current_window_title();
    if ((process != shown_process_ || title != shown_title_) && !(process.empty() && title.empty())) {
        shown_process_ = process;
        shown_title_ = title;
        console.write_line("Tracking: " + platform::printable_text(process) + " | " + platform::printable_text(title));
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
    const std::string status = settings_.get_status_text();
    const std::uint32_t status_error = settings_.get_status_error();
    if (status != shown_status_ || status_error != shown_status_error_) {
        shown_status_ = status;
        shown_status_error_ = status_error;
        const std::string shown = platform::printable_text(status);
        if (status_error != 0 && console.is_terminal()) {
            console.write_line(std::string(colour_error) + "Status:" + colour_reset + " " + shown);
        } else {
            console.write_line("Status: " + shown);
        }
    }
}

}  // namespace wl
