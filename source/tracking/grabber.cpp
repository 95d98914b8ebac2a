#include "tracking/grabber.h"

#include <exception>
#include <mutex>
#include <utility>

#include "WLCore/config.h"
#include "WLCore/debug_log.h"
#include "WLCore/text.h"
#include "tracking/block_list_view.h"
#include "tracking/extended_info_grabber_factory.h"

namespace wl {
namespace {

std::mutex published_name_lock;
std::string& published_name() {
    static std::string name;
    return name;
}

}  // namespace

void publish_application_name(const std::string& name) {
    std::lock_guard<std::mutex> guard(published_name_lock);
    published_name() = name;
}

std::string published_application_name() {
    std::lock_guard<std::mutex> guard(published_name_lock);
    return published_name();
}

grabber::grabber(config& settings, std::unique_ptr<extended_info_grabber_factory> factory)
    : factory_(std::move(factory)), settings_(settings) {
    debug_log::write("[grabber]ctor", log_mask::lifetime);
}

grabber::~grabber() { debug_log::write("[grabber]dtor", log_mask::lifetime); }

void grabber::begin_snapshot() {
    if (snapshot_depth_++ == 0) ++snapshot_scan_;
}

void grabber::end_snapshot() {
    if (snapshot_depth_ > 0) --snapshot_depth_;
}

std::optional<std::string> grabber::get_extended_info() {
    debug_log::write("[grabber]get_extended_info", log_mask::url_capture);
    const std::string application_name = published_application_name();
    std::string address;
    std::string method_text;
    std::string failed;
    try {
        extended_info_grabber* method =
            &factory_->get_extended_info_grabber(active_process_id(), application_name);
        // A chain is finite; the bound only guards against a cycle.
        for (int tried = 0; method && tried < 1000; ++tried, method = method->next()) {
            address = method->get_extended_info();
            if (!address.empty()) {
                debug_log::write("Found url using: [" + method->method_id() + "]", log_mask::url_capture);
                method_text = method->method_id();
                break;
            }
            debug_log::write("Failed to get url using: [" + method->method_id() + "]", log_mask::url_capture);
            if (!method->method_id().empty()) failed += (failed.empty() ? "" : ", ") + method->method_id();
        }
        if (address.empty()) {
            debug_log::write("No further grabbers to try", log_mask::url_capture);
            if (!failed.empty()) method_text = "none";
        }
    } catch (const std::exception& caught) {
        debug_log::write("[grabber:get_extended_info] Caught std::exception for process [" + application_name +
                             "]: " + caught.what(),
                         log_mask::error);
        address.clear();
        failed.clear();
        method_text = "none (error)";
    } catch (...) {
        debug_log::write("[grabber:get_extended_info] Caught unknown exception for process [" + application_name +
                             "], error not available ",
                         log_mask::error);
        address.clear();
        failed.clear();
        method_text = "none (error)";
    }
    if (!failed.empty()) method_text += " (" + failed + " failed)";
    settings_.set_url_method(method_text);
    if (!method_text.empty()) settings_.set_url_source(application_name + ": " + method_text);

    if (!settings_.get_full_urls_enabled()) {
        debug_log::write("[grabber]full_urls is enabled ", log_mask::url_capture);
        address = get_domain(address, false);
    }
    if (is_data_whitelisted(address)) {
        debug_log::write("[grabber]data is whitelisted ", log_mask::url_capture);
        return address;
    }
    return std::string("non-whitelisted website");
}

std::string grabber::get_domain(const std::string& url, bool strip_scheme) {
    debug_log::write("[grabber]get_domain ", log_mask::url_capture);
    std::size_t host_start = 0;
    bool scheme_found = true;
    std::size_t separator = url.find(":///");
    if (separator != std::string::npos) {
        host_start = separator + 4;
    } else if ((separator = url.find("://")) != std::string::npos) {
        host_start = separator + 3;
    } else {
        scheme_found = false;
    }
    debug_log::write("[grabber:get_domain] position1 = " + std::to_string(host_start), log_mask::url_capture);
    std::size_t host_end = url.find('/', host_start);
    if (host_end == std::string::npos) host_end = url.size();
    debug_log::write("[grabber:get_domain] position2 = " + std::to_string(host_end), log_mask::url_capture);
    if (url.empty()) return url;
    if (strip_scheme && scheme_found) return url.substr(host_start, host_end - host_start);
    return url.substr(0, host_end);
}

bool grabber::is_data_whitelisted(const std::string& url) const {
    if (!settings_.get_whitelist_enabled()) return true;
    debug_log::write("[grabber]is_data_whitelisted ", log_mask::url_capture);
    const std::string lowered = ascii_lower(url);
    for (const std::string& entry : settings_.get_whitelist()) {
        if (lowered.find(entry) != std::string::npos) return true;
    }
    return false;
}

void common_grabber::unblock_by_window_title(const std::string& title) {
    block_list_view& focus = current_block_list_view();
    if (!focus.blocking_applies() || focus.block_list_empty()) return;
    debug_log::write("[common_grabber:unblock_by_window_title] checking " + title + " for unblock.",
                     log_mask::url_capture);
    static const std::string marker = "Wendlow Unblock: ";
    const std::size_t found = title.find(marker);
    if (found == std::string::npos) return;
    const std::string unblock = ascii_lower(title.substr(found + marker.size()));
    debug_log::write("[common_grabber:unblock_by_window_title] found unblock string, unblock_url: " + unblock,
                     log_mask::url_capture);
    if (unblock == "all") {
        focus.clear_block_lists();
        return;
    }
    std::vector<std::string> kept;
    for (const std::string& entry : focus.block_list()) {
        debug_log::write("[common_grabber:unblock_by_window_title] checking \"" + entry + "\"", log_mask::url_capture);
        if (unblock.find(entry) != std::string::npos) {
            debug_log::write("[common_grabber:unblock_by_window_title] removing \"" + entry + "\" from blocked list.",
                             log_mask::url_capture);
            continue;
        }
        kept.push_back(entry);
    }
    focus.set_block_list(kept);
}

}  // namespace wl
