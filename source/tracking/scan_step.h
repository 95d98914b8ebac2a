#pragma once
// The rules of the scanner, as steps with no outside calls: each step takes
// what the grabber answered and the clock's time, changes the open record
// and says what is to be done next (rows to hand to the logger, a record to
// start, the name the focus manager is asked about, whether the window
// title is to be read, an address read that failed and is to be tried
// again). The scanner (scanner.h) makes the grabber, idle-time,
// focus-manager and UI calls around the steps, and guards the reads of a
// record start.
//
// The steps read the settings object (config::instance()) and write the
// current-sample texts and the idle-activity flag into it.

#include <cstdint>
#include <string>
#include <vector>

#include "WLCore/wl_time.h"
#include "tracking/activity_entry.h"

namespace wl {

// The window in front as the focus test reads it, on demand: the process
// id first, the title only when the process is the same. A read may throw;
// the scan then ends there (the scanning thread catches).
class focus_reads {
public:
    virtual ~focus_reads() = default;
    virtual std::string process_id() = 0;  // decimal; "0" with nothing in front
    virtual std::string window_title() = 0;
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

class scan_step {
public:
    scan_step();

    // One signed-in scan at `now` with the user idle for `idle_seconds`;
    // the window in front is read through `front` only when the focus test
    // runs.
    scan_decisions scan(time_point now, double idle_seconds, focus_reads& front);

    // The application name of a process name: without a final ".exe",
    // ".Exe", ".EXE" or ".app".
    static std::string application_name_of(const std::string& process_name);

    // The start of a record, in steps around the caller's reads of the
    // window in front (each text is repaired here, repair_text):
    //   begin_start                  before anything is read;
    //   start_process_id             the process id was read;
    //   start_process_name           its name was read; gives the name that
    //                                FocusManager::shouldBlockApp is asked
    //                                with (the application name, ASCII
    //                                letters in lower case, maybe empty);
    //   window_title_wanted          false for the product's own windows and
    //                                "baretail", whose titles are fixed and
    //                                whose window title is not read;
    //   start_title                  the title after the unblock rule (empty
    //                                when its read failed);
    //   start_details                version, computer and user names;
    //   finish_start                 the address read for it.
    // A read that fails before start_process_name ends the start there; it
    // stays pending and the next scan starts again.
    void begin_start(time_point now);
    void start_process_id(std::string process_id);
    std::string start_process_name(std::string process_name);
    bool window_title_wanted() const;
    void start_title(std::string window_title);
    void start_details(std::string version, std::string computer_name, std::string user_name);

    // The end of the start, with the address read for it and how long the
    // read took. True when the address was "ERROR" and is to be read again:
    // the caller waits a second and runs the whole start once more with a
    // new look; the start is then not finished.
    bool finish_start(time_point now, const std::string& address, std::int64_t address_milliseconds);

    // Completes the open record (the program stops, or the scanning thread
    // gave up): its row, or none when no record is open.
    std::vector<completed_row> complete_open_record(double idle_seconds);

    // Makes a text from another program valid UTF-8 without NUL bytes, so
    // that a broken title neither looks new at every scan nor reaches a row
    // or the settings.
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
    bool focus_changed(focus_reads& front);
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
