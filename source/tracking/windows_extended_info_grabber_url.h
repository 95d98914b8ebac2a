#pragma once
// The capture methods that read the address from the browser's own window:
// "accessibility" (the accessibility tree), "iexplore" (the address bar of
// Internet Explorer) and "dde" (the browser's DDE service).

#include <cstdint>
#include <string>

#include "tracking/extended_info_grabber.h"

namespace wl {

// The options of an "accessibility" entry of the browser-support table.
struct accessibility_options {
    std::int64_t tree_depth = 0;
    bool use_system_collapsed = false;
    bool inject_input = false;
    bool allow_unfocused_url_text = false;
};

class windows_extended_info_grabber_url : public extended_info_grabber {
public:
    windows_extended_info_grabber_url(std::string process_name, std::string browser_key, std::string method_id,
                                      config& settings, const accessibility_options& options);
    std::string get_extended_info() override;
    const accessibility_options& options() const { return options_; }

private:
    accessibility_options options_;
};

class windows_extended_info_grabber_url_ie : public extended_info_grabber {
public:
    windows_extended_info_grabber_url_ie(std::string process_name, std::string browser_key, std::string method_id,
                                         config& settings);
    std::string get_extended_info() override;
};

class windows_extended_info_grabber_url_dde : public extended_info_grabber {
public:
    windows_extended_info_grabber_url_dde(std::string process_name, std::string browser_key, std::string method_id,
                                          config& settings);
    std::string get_extended_info() override;
};

}  // namespace wl
