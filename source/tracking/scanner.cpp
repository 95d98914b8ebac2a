#include "tracking/scanner.h"

#include <chrono>
#include <exception>
#include <utility>

#include "WLCore/config.h"
#include "WLCore/debug_log.h"
#include "WLCore/wl_time.h"
#include "WLCore/windows_system.h"
#include "network/web_addresses.h"
#include "platform/clock.h"
#include "tracking/focus_manager.h"
#include "tracking/logger.h"
#include "tracking/windows_grabber.h"
#include "ui_core/ui.h"

namespace wl {
namespace {

constexpr std::chrono::seconds error_address_wait(1);

void log_start_failure(const char* what, const std::exception* failure, const char* unknown_text) {
    if (failure)
        debug_log::write(std::string("[scanner:start_record] Caught std::exception grabbing ") + what + ": " +
                             failure->what(),
                         log_mask::error);
    else
        debug_log::write(unknown_text, log_mask::error);
}

}  // namespace

scanner::scanner(std::shared_ptr<activities_manager> manager)
    : scanner(std::move(manager), std::make_unique<windows_grabber>()) {}

scanner::scanner(std::shared_ptr<activities_manager> manager, std::unique_ptr<grabber> source)
    : settings_(config::instance()),
      manager_(std::move(manager)),
      grabber_(std::move(source)) {
    debug_log::write("[scanner]ctor", log_mask::lifetime);
    settings_.set_os_username(grabber_->user_name());
    settings_.set_computer_name(grabber_->computer_name());
    settings_.set_brand(grabber_->computer_manufacturer());
    settings_.set_make(grabber_->computer_system_type());
    settings_.set_model(grabber_->computer_model());
    settings_.set_platform_version(grabber_->os_version());

    settings_.set_current_process_name(std::string());
    settings_.set_current_application_version(std::string());
    settings_.set_current_window_title(std::string());
    settings_.set_current_url(std::string());
    settings_.set_url_source(std::string());
}

scanner::~scanner() {
    complete_open_record();
    debug_log::write("[scanner]dtor", log_mask::lifetime);
}

namespace {

// The focus test's reads, straight from the grabber (under the scan's look).
class grabber_reads : public focus_reads {
public:
    explicit grabber_reads(grabber& source) : source_(source) {}
    std::string process_id() override { return source_.active_process_id(); }
    std::string window_title() override { return source_.active_window_title(); }

private:
    grabber& source_;
};

}  // namespace

void scanner::scan() {
    // Nothing is sampled, recorded or stamped while the computer is not signed in.
    if (!settings_.is_authenticated()) return;

    const time_point now = current_time();
    const double idle_seconds = windows_system::get_idle_seconds();
    bool again = false;
    {
        grabber::scan_snapshot one_look(*grabber_);
        grabber_reads front(*grabber_);
        const scan_decisions decisions = step_.scan(now, idle_seconds, front);
        hand_over(decisions.rows);
        if (decisions.start) again = start_record();
    }
    // An "ERROR" address: a second later the whole start runs again with a
    // new look (at most ten times in the scanner's life).
    while (again) {
        retry_wait_.wait_for(error_address_wait);
        grabber::scan_snapshot one_look(*grabber_);
        again = start_record();
    }
}

bool scanner::start_record() {
    const time_point now = current_time();
    step_.begin_start(now);

    // A process that cannot be told ends only this start: it stays pending
    // and the next scan tries again.
    try {
        step_.start_process_id(grabber_->active_process_id());
    } catch (const std::exception& failure) {
        log_start_failure("process_id", &failure, "");
        return false;
    } catch (...) {
        log_start_failure("process_id", nullptr, "[scanner:start_record] Caught unkown exception grabbing process_id!");
        return false;
    }
    std::string block_key;
    try {
        block_key = step_.start_process_name(grabber_->active_process_name());
    } catch (const std::exception& failure) {
        log_start_failure("process_name", &failure, "");
        return false;
    } catch (...) {
        log_start_failure("process_name", nullptr,
                          "[scanner:start_record] Caught unknown exception grabbing process_name!");
        return false;
    }

    // Whatever the name, even none: the focus manager decides.
    if (FocusManager::instance().shouldBlockApp(block_key))
        ui::instance().ux_open_url(blocked_app_page_url(block_key));

    // A title that cannot be read, or whose unblock rule fails, is recorded
    // as none; the record starts all the same.
    std::string title;
    if (step_.window_title_wanted()) {
        try {
            title = grabber_->active_window_title();
            scan_step::repair_text(title);
            common_grabber::unblock_by_window_title(title);
        } catch (const std::exception& failure) {
            debug_log::write(std::string("[scanner:start_record] Caught std::exception grabbing window_title: ") +
                                 failure.what(),
                             log_mask::error);
            title.clear();
        } catch (...) {
            debug_log::write("[scanner:start_record] Caught unknown exception grabbing window_title", log_mask::error);
            title.clear();
        }
    }
    step_.start_title(title);
    step_.start_details(grabber_->get_file_version(), grabber_->computer_name(), grabber_->user_name());

    publish_application_name(step_.current_application_name());
    platform::clock_service& clock = platform::current_clock();
    const auto before = clock.steady_now();
    const std::string address = grabber_->get_extended_info().value_or(std::string());
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(clock.steady_now() - before);
    return step_.finish_start(now, address, took.count());
}

void scanner::hand_over(const std::vector<completed_row>& rows) {
    for (const completed_row& row : rows) {
        try {
            logger::log(*manager_, row.csv);
        } catch (...) {
            // The logger keeps the row among the pending rows when the file
            // of a full batch cannot be written; it goes with the next write.
            try {
                throw;
            } catch (const std::exception& failure) {
                debug_log::write(std::string("[scanner::complete_record] Caught std::exception: ") + failure.what() +
                                     "... _activity_entry info:",
                                 log_mask::error);
            } catch (...) {
                debug_log::write("[scanner::complete_record] Caught unknown exception: on _activity_entry info:",
                                 log_mask::error);
            }
            debug_log::write("    window_title: " + row.window_title, log_mask::error);
            debug_log::write("    process_name: " + row.process_name, log_mask::error);
            debug_log::write("  the row stays with the pending rows for the next write.", log_mask::error);
        }
    }
}

void scanner::complete_open_record() {
    try {
        hand_over(step_.complete_open_record(windows_system::get_idle_seconds()));
    } catch (const std::exception& failure) {
        debug_log::write(std::string("[scanner::complete_open_record] Caught std::exception: ") + failure.what(),
                         log_mask::error);
    } catch (...) {
        debug_log::write("[scanner::complete_open_record] Caught unknown exception", log_mask::error);
    }
}

}  // namespace wl
