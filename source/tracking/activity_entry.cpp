#include "tracking/activity_entry.h"

#include <algorithm>

#include "WLCore/csv.h"
#include "WLCore/debug_log.h"
#include "WLCore/wl_utf8.h"

namespace wl {
namespace {

// Column 8 is always empty; records copy it from here. A function, so that a
// record built during static initialisation still finds it constructed.
const std::string& column8_constant() {
    static const std::string empty;
    return empty;
}

}  // namespace

activity_entry::activity_entry()
    : column8_text(column8_constant()), started(invalid_time()), completed(invalid_time()) {}

void activity_entry::clear() {
    application_name.clear();
    computer_name.clear();
    extended_info.clear();
    os_username.clear();
    process_name.clear();
    column3_text.clear();
    application_version.clear();
    window_title.clear();
    started = invalid_time();
    completed = invalid_time();
}

std::string activity_entry::to_csv() const {
    try {
        const std::string columns[] = {
            csv_escape(application_name),
            csv_escape(application_version),
            csv_escape(column3_text),
            csv_escape(window_title),
            csv_escape(extended_info),
            csv_escape(time_to_api_string(started)),
            csv_escape(time_to_api_string(completed)),
            csv_escape(column8_text),
            std::string(),
            std::string(),
            std::string(),
            std::string(),
        };
        std::string row = columns[0];
        for (std::size_t i = 1; i < sizeof(columns) / sizeof(columns[0]); ++i) {
            row += ',';
            row += columns[i];
        }
        row += "\r\n";

        // Repair never touches the ASCII bytes, so commas, quotes, CR and LF
        // stay where they are. NULs go after the repair: one inside a broken
        // character must not join the bytes around it into a new one.
        std::string repaired = utf8_sanitize(row);
        const bool replaced = repaired != row;
        const auto nul = std::remove(repaired.begin(), repaired.end(), '\0');
        const bool dropped = nul != repaired.end();
        repaired.erase(nul, repaired.end());

        if (replaced || dropped) {
            const char* what = replaced && dropped ? "Replaced text that was not valid UTF-8 and dropped NUL bytes"
                               : replaced          ? "Replaced text that was not valid UTF-8"
                                                   : "Dropped NUL bytes";
            debug_log::write(std::string("[activity_entry:to_csv] ") + what + " in the entry for " +
                                 utf8_sanitize(application_name),
                             log_mask::error);
        }
        return repaired;
    } catch (...) {
        debug_log::write(std::string("[activity_entry:to_csv] building the entry threw, started invalid: ") +
                             (started == invalid_time() ? "1" : "0") +
                             ", completed invalid: " + (completed == invalid_time() ? "1" : "0"),
                         log_mask::error);
        throw;
    }
}

}  // namespace wl
