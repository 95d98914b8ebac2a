#include "tracking/daemon.h"

#include <algorithm>
#include <exception>
#include <mutex>
#include <string>
#include <utility>

#include "WLCore/config.h"
#include "WLCore/debug_log.h"
#include "WLCore/strings.h"
#include "network/process_setup.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/threads.h"
#include "tracking/activities_manager.h"
#include "tracking/logger.h"

namespace wl {
namespace {

class idle_scan : public scan_work {
public:
    void scan() override {}
    void complete_open_record() override {}
};

class idle_push : public push_work {
public:
    void shove() override {}
};

class idle_pull : public pull_work {
public:
    void update_idle_activity_list() override {}
    void pull_and_queue_user_global_state() override {}
    void pull_cycle() override {}
};

void log_thread_start(const std::string& start_line, const std::string& id_line) {
    debug_log::write(start_line, log_mask::scan);
    debug_log::write(id_line + std::to_string(platform::current_thread_id()) + "\n", log_mask::scan);
}

// The text of what a pass threw, for the log.
std::string caught_text(const std::string& tag) {
    try {
        throw;
    } catch (const std::exception& error) {
        return tag + " Caught std::exception: " + error.what();
    } catch (...) {
        return tag + " Caught unknown exception!";
    }
}

}  // namespace

daemon::daemon(config& settings, parts owned)
    : settings_(settings),
      activities_(owned.activities ? std::move(owned.activities) : std::make_shared<activities_manager>()),
      scanner_(owned.scanner ? std::move(owned.scanner) : std::make_unique<idle_scan>()),
      pusher_(owned.pusher ? std::move(owned.pusher) : std::make_unique<idle_push>()),
      puller_(owned.puller ? std::move(owned.puller) : std::make_unique<idle_pull>()),
      prepare_page_cache_(std::move(owned.prepare_page_cache)),
      start_extension_server_(std::move(owned.start_extension_server)),
      stop_extension_server_(std::move(owned.stop_extension_server)) {
    debug_log::write("[daemon::ctor] Creating new daemon instance", log_mask::service);
    network::initialise_for_process();
}

daemon::~daemon() {
    debug_log::write("[daemon::dtor] Destroying daemon instance", log_mask::service);
    running.store(0);
    network::clean_up_for_process();
    puller_.reset();
    pusher_.reset();
    scanner_.reset();
}

void daemon::start() {
    if (prepare_page_cache_) {
        // A page that cannot be had leaves the built-in one; the start goes on.
        try {
            prepare_page_cache_();
        } catch (...) {
            debug_log::write(caught_text("[daemon::start]"), log_mask::error);
        }
    }
    if (start_extension_server_) {
        extension_server_held_ = start_extension_server_();
        if (!extension_server_held_) {
            debug_log::write(
                "[websocket_server] Could not start the extension server at launch; it will be retried when a "
                "browser is scanned",
                log_mask::error | log_mask::url_capture);
        }
    }
    scanning_slot.start([this] { continuous_scanning(); });
    debug_log::write("  Scanner Started", log_mask::scan);
    pushing_slot.start([this] { continuous_pushing(); });
    debug_log::write("  Pusher Started", log_mask::scan);
    pulling_slot.start([this] { continuous_pulling(); });
    debug_log::write("  Puller Started", log_mask::scan);
}

void daemon::stop() { stop_saving_first(stop_limit); }

std::size_t daemon::stop_saving_first(std::chrono::milliseconds limit) {
    std::lock_guard<std::mutex> once(stop_mutex_);
    if (stopped_) return 0;
    stopped_ = true;
    platform::current_console().write_line("Stopping: the scanning, pushing and pulling threads end");
    running.store(0);
    platform::clock_service& clock = platform::current_clock();
    const auto deadline = clock.steady_now() + limit;
    const auto left = [&] {
        const auto now = clock.steady_now();
        return now < deadline ? std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now)
                              : std::chrono::milliseconds(0);
    };
    const auto joined = [&](worker_slot& slot, const char* name) {
        if (answer_while_stopping_) {
            constexpr std::chrono::milliseconds slice{10};
            while (slot.running() && left().count() > 0) {
                try {
                    answer_while_stopping_();
                } catch (...) {
                    debug_log::write(caught_text("[daemon::stop]"), log_mask::error);
                }
                slot.wait_until_ended(std::min(slice, left()));
            }
        }
        if (slot.join_within(left())) return true;
        debug_log::write(std::string("[daemon::stop] The ") + name + " thread did not end within " +
                             std::to_string(limit.count()) + " ms; leaving it behind",
                         log_mask::error);
        left_behind_.store(true);
        return false;
    };

    // The scanner first: nothing it does waits on the network.
    scanning_slot.stop();
    if (joined(scanning_slot, "scanning") && scanner_) {
        try {
            scanner_->complete_open_record();
        } catch (...) {
            debug_log::write(caught_text("[daemon::stop]"), log_mask::error);
        }
        scanner_.reset();
    }
    std::size_t rows = 0;
    try {
        rows = logger::write_current_log_to_disk(*activities_);
    } catch (...) {
        // The rows stay waiting; the write at exit tries again.
        debug_log::write(caught_text("[daemon::stop]"), log_mask::error);
    }
    rows_written_at_stop_ += rows;

    pulling_slot.stop();
    pushing_slot.stop();
    joined(pulling_slot, "pulling");
    joined(pushing_slot, "pushing");
    return rows;
}

void daemon::write_pending_rows_at_exit() {
    platform::console_service& console = platform::current_console();
    const std::size_t saved = rows_written_at_stop_;
    rows_written_at_stop_ = 0;
    try {
        const std::size_t rows = saved + logger::write_current_log_to_disk(*activities_);
        const std::size_t kept = activities_->pending_rows();
        if (kept > 0) {
            console.write_line("Stopped: " + std::to_string(kept) + " row" + (kept == 1 ? "" : "s") +
                               " could not be written (see the debug log)");
        } else {
            console.write_line("Stopped: " + std::to_string(rows) + " row" + (rows == 1 ? "" : "s") +
                               " written for the next upload");
        }
    } catch (const std::exception& error) {
        // The rows stay in memory only; say so rather than end here.
        debug_log::write(std::string("[daemon::write_pending_rows_at_exit] Caught std::exception: ") + error.what(),
                         log_mask::error);
        console.write_line("Stopped: the waiting rows could not be written (see the debug log)");
    }
}

void daemon::stop_extension_server() {
    if (!extension_server_held_) return;
    extension_server_held_ = false;
    if (stop_extension_server_) stop_extension_server_();
}

void daemon::wake_pulling() { pulling_slot.wake(); }

bool daemon::count_failure(int& errors, const std::string& tag, const std::string& what) {
    debug_log::write(what, log_mask::error);
    ++errors;
    if (errors <= max_failures) return false;
    // The text begins without the bracket, as it always has.
    debug_log::write(tag.substr(1) + " Error count too high, stopping thread.", log_mask::error);
    return true;
}

void daemon::continuous_scanning() {
    const std::string tag = "[daemon:continuous_scanning]";
    log_thread_start("[daemon:continuous_scanning] Thread starting ",
                     "[daemon:continuous_scanning] Scanner thread id is: ");
    int errors = 0;
    while (running.load() != 0 && !scanning_slot.stop_requested()) {
        try {
            settings_.set_last_scan_time(current_time());
            scanner_->scan();
            scanning_slot.wait_for_interval(scan_wait(settings_.get_scan_interval(), current_time()));
            errors = 0;
        } catch (...) {
            const std::string what = caught_text(tag);
            settings_.set_status(get_string("status_message_fatal_error"), true);
            if (count_failure(errors, tag, what)) {
                running.store(0);
                try {
                    scanner_->complete_open_record();
                } catch (...) {
                    debug_log::write(caught_text(tag), log_mask::error);
                }
                break;
            }
        }
    }
    debug_log::write("[daemon::continuous_scanning] Thread stopping ", log_mask::scan);
}

void daemon::continuous_pushing() {
    const std::string tag = "[daemon:continuous_pushing]";
    log_thread_start("[daemon::continuous_pushing] Thread starting ",
                     "[daemon::continuous_pushing] Pusher thread id is: ");
    pushing_slot.wait_for_interval(settings_.get_push_initial_interval());
    int errors = 0;
    while (running.load() == 1 && !pushing_slot.stop_requested()) {
        try {
            pusher_->shove();
            settings_.set_last_push_time(current_time());
            pushing_slot.wait_for_interval(settings_.get_push_interval());
            errors = 0;
        } catch (...) {
            if (count_failure(errors, tag, caught_text(tag))) return;
        }
    }
    debug_log::write("[daemon:continuous_pushing] Thread stopping ", log_mask::scan);
}

void daemon::continuous_pulling() {
    const std::string tag = "[daemon:continuous_pulling]";
    log_thread_start("[daemon:continuous_pulling] Thread starting ",
                     "[daemon:continuous_pulling] Puller thread id is: ");
    // Outside the cycle's failure count, but still caught: the thread goes on.
    try {
        puller_->update_idle_activity_list();
        puller_->pull_and_queue_user_global_state();
    } catch (...) {
        debug_log::write(caught_text(tag), log_mask::error);
    }
    pulling_slot.wait_for_interval(settings_.get_pull_initial_interval());
    int errors = 0;
    while (running.load() == 1 && !pulling_slot.stop_requested()) {
        try {
            puller_->pull_cycle();
            settings_.set_last_pull_time(current_time());
            pulling_slot.wait_for_interval(settings_.get_pull_interval());
            errors = 0;
        } catch (...) {
            if (count_failure(errors, tag, caught_text(tag))) return;
        }
    }
    debug_log::write("[daemon::continuous_pulling] Thread stopping ", log_mask::scan);
}

// ---- windows_daemon ----

windows_daemon::windows_daemon(config& settings, parts owned) : daemon(settings, std::move(owned)) {}

windows_daemon::~windows_daemon() = default;

std::shared_ptr<windows_daemon> windows_daemon::instance() {
    // Made once; the static reference is released when the process ends.
    static const std::shared_ptr<windows_daemon> one = [] {
        config& settings = config::instance();
        return std::make_shared<windows_daemon>(settings, make_parts(settings));
    }();
    return one;
}

}  // namespace wl
