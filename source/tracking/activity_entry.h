#pragma once
// One activity record: a stretch of time in one application with one window
// title (and, for a browser, one address), and its row of the activity files.

#include <string>

#include "WLCore/wl_time.h"

namespace wl {

class activity_entry {
public:
    activity_entry();
    virtual ~activity_entry() = default;

    // Every text empty and both time points invalid_time.
    void clear();

    // The record's row: twelve CSV columns ending in CR LF, repaired into
    // valid UTF-8 without NUL bytes. The service reads the columns by
    // position. Throws when a time point cannot be written as local time.
    std::string to_csv() const;

    std::string application_name;
    std::string computer_name;
    std::string extended_info;
    std::string os_username;
    std::string process_name;  // not empty exactly while the record is open
    std::string column3_text;
    std::string application_version;
    std::string window_title;
    std::string column8_text;
    time_point started;
    time_point completed;
};

}  // namespace wl
