#include "tracking/extended_info_grabber.h"

#include <utility>

namespace wl {

extended_info_grabber::extended_info_grabber(std::string process_name, std::string browser_key,
                                             std::string method_id, config& settings)
    : process_name_(std::move(process_name)),
      browser_key_(std::move(browser_key)),
      method_id_(std::move(method_id)),
      settings_(settings) {}

// A long chain is unlinked one method at a time, so deleting it never
// recurses once per method.
extended_info_grabber::~extended_info_grabber() {
    std::unique_ptr<extended_info_grabber> rest = std::move(next_);
    while (rest) rest = std::move(rest->next_);
}

null_extended_info_grabber::null_extended_info_grabber(config& settings)
    : extended_info_grabber("null-grabber", "null-grabber", std::string(), settings) {}

}  // namespace wl
