#include "tracking/windows_extended_info_grabber_url.h"

#include <utility>

#include "WLCore/debug_log.h"

namespace wl {

// Until the address readers exist these methods read nothing.

windows_extended_info_grabber_url::windows_extended_info_grabber_url(std::string process_name,
                                                                     std::string browser_key, std::string method_id,
                                                                     config& settings,
                                                                     const accessibility_options& options)
    : extended_info_grabber(std::move(process_name), std::move(browser_key), std::move(method_id), settings),
      options_(options) {}

std::string windows_extended_info_grabber_url::get_extended_info() { return std::string(); }

windows_extended_info_grabber_url_ie::windows_extended_info_grabber_url_ie(std::string process_name,
                                                                           std::string browser_key,
                                                                           std::string method_id, config& settings)
    : extended_info_grabber(std::move(process_name), std::move(browser_key), std::move(method_id), settings) {
    debug_log::write("[windows_extended_info_grabber_url_ie]ctor", log_mask::lifetime);
}

std::string windows_extended_info_grabber_url_ie::get_extended_info() { return std::string(); }

windows_extended_info_grabber_url_dde::windows_extended_info_grabber_url_dde(std::string process_name,
                                                                             std::string browser_key,
                                                                             std::string method_id, config& settings)
    : extended_info_grabber(std::move(process_name), std::move(browser_key), std::move(method_id), settings) {
    debug_log::write("[windows_extended_info_grabber_url_dde]ctor", log_mask::lifetime);
}

std::string windows_extended_info_grabber_url_dde::get_extended_info() { return std::string(); }

}  // namespace wl
