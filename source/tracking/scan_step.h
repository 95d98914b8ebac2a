#pragma once
// The rules of the scanner, as steps with no outside calls: each step takes
// what the grabber answered for one sample and the clock's time, changes the
// open record and says what is to be done next (rows to hand to the logger,
// a record to start, a block page to open, a title for the unblock rule, an
// address read that failed and is to be tried again). The scanner (scanner.h)
// makes the grabber, idle-time, focus-manager and UI calls around the steps.
//
// The steps read the settings object (config::instance()) and write the
// current-sample texts and the idle-activity flag into it.

#include <cstdint>
#include <string>
#include <vector>

#include "WLCore/wl_time.h"
#include "tracking/activity_entry.h"

namespace wl {

// What the grabber answered for one sample, all under one look at the window
// in front (grabber::scan_snapshot). A scan needs the process id and the
// title; the start of a record also the process name and the version.
struct scan_sample {
    std::string process_id;  // decimal; "0" with nothing in front
    std::string window_title;
    std::string process_name;
    std::string application_version;
};

// One completed record: its row for logger::log, and what the failure lines
// name when handing it over fails.
struct completed_row {
    std::string csv;
    std::string window_title;
    std::string process_name;
};

// What a scan decided.
struct scan_decisions {
    // Rows to hand to the logger, in this order.
    std::vector<completed_row> rows;
    // A record is to be started (start_record).
    bool start = false;
};

// What the start of a record needs besides the sample.
struct start_input {
    // The application is blocked by the focus session (FocusManager::shouldBlockApp
    // asked with block_key of the sample).
    bool application_blocked = false;
    std::string computer_name;
    std::string user_name;
};

// What the start decided.
struct start_decisions {
    // The application whose block page is to be opened now (its name as
    // the focus manager was asked); empty for none.
    std::string blocked_application;
    // The window title the unblock rule is to see; false for the product's
    // own windows and "baretail", whose titles are fixed.
    bool apply_unblock_rule = false;
    std::string unblock_title;
};

class scan_step {
public:
    scan_step();

    // One signed-in scan at `now` with the user idle for `idle_seconds`.
    scan_decisions scan(time_point now, double idle_seconds, const scan_sample& sample);

    // The name FocusManager::shouldBlockApp is asked with for this sample:
    // the application name, ASCII letters in lower case.
    static std::string block_key(const scan_sample& sample);
    // The application name of a process name: without a final ".exe",
    // ".Exe", ".EXE" or ".app".
    static std::string application_name_of(const std::string& process_name);

    // The start of a record, in three steps around the outside calls: its
    // beginning (before the grabber is asked), the record's texts from the
    // sample (which must be repaired, repair_sample), and its end with the
    // address (finish_start).
    void begin_start(time_point now);
    start_decisions start_record(const scan_sample& sample, const start_input& input);

    // The end of the start, with the address read for it and how long the
    // read took. True when the address was "ERROR" and is to be read again:
    // the caller waits a second and runs the whole start once more with a
    // new sample; the start is then not finished.
    bool finish_start(time_point now, const std::string& address, std::int64_t address_milliseconds);

    // Completes the open record (the program stops, or the scanning thread
    // gave up): its row, or none when no record is open.
    std::vector<completed_row> complete_open_record(double idle_seconds);

    // Makes every text of the sample valid UTF-8 without NUL bytes, so that a
    // broken title neither looks new at every scan nor reaches a row.
    static void repair_sample(scan_sample& sample);
    static void repair_text(std::string& text);

    // The state, for the scanner and for tests.
    const activity_entry& record() const { return record_; }
    bool record_open() const { return !record_.process_name.empty(); }
    time_point last_scan_time() const { return last_scan_time_; }
    const std::string& process_id() const { return process_id_; }
    const std::string& current_window_title() const { return current_window_title_; }
    const std::string& current_application_name() const { return current_application_name_; }
    const std::string& previous_extended_info() const { return previous_extended_info_; }
    std::int32_t url_error_attempts() const { return url_error_attempts_; }
    bool start_pending() const { return start_pending_; }
    const std::string& focus_answers() const { return focus_answers_; }
    std::int32_t start_calls() const { return start_calls_; }

    // Logging is active at `now`: enabled, no pause, and inside the schedule
    // or its override.
    static bool logging_active(time_point now);

private:
    bool focus_changed(const scan_sample& sample);
    void complete_record(bool final, double idle_seconds, std::vector<completed_row>& rows);
    void note_focus_answer(char letter);
    // The title the focus test compares and the record keeps: fixed for the
    // product's own windows and "baretail". False when the window's own
    // title is to be used.
    static bool fixed_title(const std::string& application_name, std::string& title);

    time_point last_scan_time_ = 0;
    activity_entry record_;
    std::string process_id_;
    std::string current_window_title_;
    std::string current_application_name_;
    std::string previous_extended_info_;
    std::int32_t url_error_attempts_ = 0;
    bool start_pending_ = true;
    std::string focus_answers_;
    std::int32_t start_calls_ = 0;
};

}  // namespace wl
