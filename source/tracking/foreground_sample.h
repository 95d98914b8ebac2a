#pragma once
// What the grabber answers for one sample of the window in front.

#include <string>

namespace wl {

struct foreground_sample {
    std::string process_id;  // decimal; "0" with nothing in front
    std::string process_name;
    std::string window_title;
    std::string application_version;
};

}  // namespace wl
