#include "tracking/scan_step.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <utility>

#include "WLCore/config.h"
#include "WLCore/debug_log.h"
#include "WLCore/text.h"
#include "WLCore/wl_utf8.h"

namespace wl {
namespace {

// A clock that moved forward by more than this since the last scan counts as
// skewed (30 seconds).
constexpr time_point skew_limit_ticks = 300000000LL;
// Records are split once they have lasted this long (4 hours).
constexpr time_point split_after_ticks = 144000000000LL;
constexpr time_point second = ticks_per_second;
// Addresses longer than this are cut to one byte less, on a character boundary.
constexpr std::size_t address_limit = 4096;
// "ERROR" addresses are read again this many times in the scanner's life.
constexpr std::int32_t url_error_retries = 10;
constexpr std::size_t focus_answers_limit = 8;

const char* const error_address = "ERROR";

// The scan's lines at 0x10 are built only when they are written, so that a
// scan costs little while they are off.
void log_debug(const char* text) {
    if (debug_log::writes(log_mask::debug)) debug_log::write(text, log_mask::debug);
}

// The diagnostic line's quoting: between double quotes, with line feed,
// carriage return, double quote and backslash escaped.
std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        switch (c) {
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            default: out += c;
        }
    }
    out += '"';
    return out;
}

std::int64_t milliseconds_of(time_point t) { return t / 10000; }

// Text that is valid UTF-8 and holds no NUL byte (ASCII is checked byte by
// byte; anything else by the repair itself).
bool needs_repair(const std::string& text) {
    bool ascii = true;
    for (unsigned char c : text) {
        if (c == 0) return true;
        if (c >= 0x80) ascii = false;
    }
    return !ascii && utf8_sanitize(text) != text;
}

}  // namespace

scan_step::scan_step() = default;

bool scan_step::logging_active(time_point now) {
    config& settings = config::instance();
    if (!settings.get_logging_enabled()) return false;
    if (now < settings.get_paused_until()) return false;
    return settings.is_within_logging_schedule() || now < settings.get_logging_schedule_override_until();
}

scan_decisions scan_step::scan(time_point now, double idle_seconds, focus_reads& front) {
    config& settings = config::instance();
    scan_decisions decisions;
    focus_answers_.clear();
    start_calls_ = 0;

    // The record's completed time still holds the previous scan's time here.
    // The first signed-in scan has no earlier one to compare with: nothing
    // is open then, and no skew to report.
    const time_point since_last_scan = now - last_scan_time_;
    if (last_scan_time_ != 0 && (since_last_scan < 0 || since_last_scan > skew_limit_ticks)) {
        debug_log::write("[scanner:scan] System clock skewed, completing record.", log_mask::scan);
        // An open record always has its end time; one without is a fault
        // worth an error line. With nothing open there is nothing to end.
        if (record_open() && record_.completed == invalid_time())
            debug_log::write("[scanner:scan] We've had a skew but our completed time is invalid, what should we do?.",
                             log_mask::error);
        complete_record(true, idle_seconds, decisions.rows);
    }
    last_scan_time_ = now;

    if (record_open()) {
        const time_point lasted = record_.completed - record_.started;
        if (lasted >= split_after_ticks) {
            debug_log::write("[scanner:scan] Activity duration exceeded 4 hours, completing record.", log_mask::scan);
            complete_record(false, idle_seconds, decisions.rows);
        }
        record_.completed = now;
        if (settings.get_partial_scanning_enabled() && idle_seconds < 1.0 &&
            lasted >= settings.get_scan_partial_split_interval())
            complete_record(false, idle_seconds, decisions.rows);
    }

    const double idle_start = static_cast<double>(settings.get_idle_time_start());
    const bool keep_for_idle_activity = settings.get_idle_activity_in_front() &&
                                        static_cast<double>(settings.get_idle_activity_max_away()) > idle_seconds;

    bool focus_tested = false;
    bool changed = false;
    if (!start_pending_) {
        if (logging_active(now)) {
            changed = focus_changed(front);
            focus_tested = true;
            if (changed)
                complete_record(true, idle_seconds, decisions.rows);
            else if (idle_seconds > idle_start && !keep_for_idle_activity)
                complete_record(true, idle_seconds, decisions.rows);
        } else {
            complete_record(true, idle_seconds, decisions.rows);
        }
    }

    if (logging_active(now) && idle_seconds <= idle_start) {
        if (!focus_tested) changed = focus_changed(front);
        if (changed) decisions.start = true;
    }
    if (!decisions.start && start_pending_) decisions.start = true;
    return decisions;
}

void scan_step::note_focus_answer(char letter) {
    if (focus_answers_.size() < focus_answers_limit) focus_answers_ += letter;
}

bool scan_step::fixed_title(const std::string& application_name, std::string& title) {
    if (application_name == "wendlow" || application_name == "Wendlow") {
        title = "Wendlow";
        return true;
    }
    if (application_name == "baretail") {
        title = "BareTail";
        return true;
    }
    return false;
}

bool scan_step::focus_changed(focus_reads& front) {
    std::string process_id = front.process_id();
    repair_text(process_id);
    if (process_id != process_id_) {
        log_debug("[scanner]process_id has changed, focus has changed");
        note_focus_answer('P');
        return true;
    }
    if (previous_extended_info_ == error_address) {
        log_debug("[scanner]previous extended info was ERROR, rescan");
        note_focus_answer('E');
        return true;
    }
    if (debug_log::writes(log_mask::debug))
        debug_log::write("[scanner]current_application_name = " + current_application_name_, log_mask::debug);

    std::string title;
    if (!fixed_title(current_application_name_, title)) {
        title = front.window_title();
        repair_text(title);
    }
    if (title == current_window_title_) {
        log_debug("[scanner]process_id and window title are the same, focus has not changed");
        note_focus_answer('S');
        return false;
    }
    log_debug("[scanner]window titles are not similar, focus has changed");
    note_focus_answer('T');
    return true;
}

void scan_step::complete_record(bool final, double idle_seconds, std::vector<completed_row>& rows) {
    const config& settings = config::instance();
    if (record_open()) {
        const std::int32_t idle_start = settings.get_idle_time_start();
        if (idle_seconds > static_cast<double>(idle_start))
            record_.completed -= static_cast<time_point>(idle_start) * second;  // when the user went idle
        if (!final) record_.completed -= second;
        // The pull-back and the split's second never take the end before the
        // start; what is left of no length is not written.
        if (record_.completed < record_.started) record_.completed = record_.started;

        if (record_.completed > record_.started) {
            try {
                rows.push_back(completed_row{record_.to_csv(), record_.window_title, record_.process_name});
            } catch (const std::exception& failure) {
                debug_log::write(std::string("[scanner::complete_record] Caught std::exception: ") + failure.what() +
                                     "... _activity_entry info:",
                                 log_mask::error);
                debug_log::write("    window_title: " + record_.window_title, log_mask::error);
                debug_log::write("    process_name: " + record_.process_name, log_mask::error);
                debug_log::write("  this entry has been thrown away to protect the integrity of the remaining data.",
                                 log_mask::error);
                record_.clear();
            }
        } else {
            debug_log::write("[scanner::complete_record] The record ends where it starts; nothing to write for " +
                                 record_.process_name,
                             log_mask::scan);
        }
    }
    if (final) {
        record_.clear();
    } else {
        record_.started = record_.completed;
        record_.completed += second;
    }
}

std::string scan_step::application_name_of(const std::string& process_name) {
    const std::size_t dot = process_name.rfind('.');
    if (dot == std::string::npos) return process_name;
    const std::string ending = process_name.substr(dot + 1);
    if (ending == "exe" || ending == "Exe" || ending == "EXE" || ending == "app") return process_name.substr(0, dot);
    return process_name;
}

void scan_step::begin_start(time_point now) {
    log_debug("[scanner]Start Record");
    start_pending_ = true;
    ++start_calls_;
    // A record kept open by an earlier failed start keeps its start.
    if (record_.started == invalid_time()) record_.started = now;
}

void scan_step::start_process_id(std::string process_id) {
    repair_text(process_id);
    process_id_ = std::move(process_id);
    if (debug_log::writes(log_mask::debug)) debug_log::write("[scanner]Process id = " + process_id_, log_mask::debug);
}

std::string scan_step::start_process_name(std::string process_name) {
    config& settings = config::instance();
    repair_text(process_name);
    if (process_name.empty()) {
        process_name = "Unknown process - " + process_id_;
        debug_log::write("[scanner: start_record] Unknown process - ID: " + process_id_ +
                             " error: " + std::strerror(errno),
                         log_mask::error);
    }
    if (debug_log::writes(log_mask::debug))
        debug_log::write("[scanner]Process name = " + process_name, log_mask::debug);
    record_.process_name = process_name;
    settings.set_current_process_name(process_name);

    current_application_name_ = application_name_of(process_name);
    record_.application_name = current_application_name_;
    return ascii_lower(current_application_name_);
}

bool scan_step::window_title_wanted() const {
    std::string fixed;
    return !fixed_title(current_application_name_, fixed);
}

void scan_step::start_title(std::string window_title) {
    config& settings = config::instance();
    if (!fixed_title(current_application_name_, current_window_title_)) {
        repair_text(window_title);
        current_window_title_ = std::move(window_title);
    }
    if (debug_log::writes(log_mask::debug))
        debug_log::write("[scanner]Window title = " + current_window_title_, log_mask::debug);

    if (settings.get_window_titles_enabled()) {
        record_.window_title = current_window_title_;
        settings.set_current_window_title(current_window_title_);
    } else {
        record_.window_title.clear();
    }
}

void scan_step::start_details(std::string version, std::string computer_name, std::string user_name) {
    config& settings = config::instance();
    repair_text(version);
    repair_text(computer_name);
    repair_text(user_name);
    record_.application_version = version;
    settings.set_current_application_version(version);
    record_.computer_name = computer_name;
    settings.set_computer_name(computer_name);
    record_.os_username = user_name;
    settings.set_os_username(user_name);
    record_.column3_text.clear();
}

bool scan_step::finish_start(time_point now, const std::string& read_address, std::int64_t address_milliseconds) {
    config& settings = config::instance();

    std::string address = read_address;
    repair_text(address);
    if (address.size() > address_limit) address = utf8_truncate(address, address_limit - 1);
    previous_extended_info_ = address;
    if (address != error_address) {
        record_.extended_info = address;
        settings.set_current_url(address);
    } else if (url_error_attempts_ < url_error_retries) {
        ++url_error_attempts_;
        return true;
    }

    // The current-sample texts as they stand now: the address and title may
    // be an earlier record's when this one set none.
    const std::string process_name = settings.get_current_process_name();
    const std::string url = settings.get_current_url();
    const std::string title = settings.get_current_window_title();
    bool idle_activity = false;
    for (const std::string& entry : settings.get_idle_activities()) {
        if (process_name.find(entry) != std::string::npos || url.find(entry) != std::string::npos ||
            title.find(entry) != std::string::npos) {
            idle_activity = true;
            break;
        }
    }
    settings.set_idle_activity_in_front(idle_activity);

    if ((settings.get_debug_log_level() & log_mask::user_1) != 0) {
        debug_log::write("[parity]row started ms=" + std::to_string(milliseconds_of(now)) +
                             " row_start=" + std::to_string(milliseconds_of(record_.started)) + " pid=" + process_id_ +
                             " app=" + quoted(current_application_name_) + " title=" + quoted(record_.window_title) +
                             " url=" + quoted(record_.extended_info) + " url_ms=" +
                             std::to_string(address_milliseconds) + " got_url=yes answers=" +
                             (focus_answers_.empty() ? std::string("-") : focus_answers_) +
                             " calls=" + std::to_string(start_calls_) +
                             " attempts=" + std::to_string(url_error_attempts_),
                         log_mask::user_1);
    }
    start_pending_ = false;
    return false;
}

std::vector<completed_row> scan_step::complete_open_record(double idle_seconds) {
    std::vector<completed_row> rows;
    if (record_open()) complete_record(true, idle_seconds, rows);
    return rows;
}

void scan_step::repair_text(std::string& text) {
    if (!needs_repair(text)) return;
    text = utf8_sanitize(text);
    text.erase(std::remove(text.begin(), text.end(), '\0'), text.end());
}


}  // namespace wl
