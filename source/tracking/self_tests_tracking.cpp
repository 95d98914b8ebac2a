#include "tracking/self_tests_tracking.h"

#include <exception>

#include "WLCore/wl_time.h"
#include "WLCore/wl_utf8.h"
#include "tracking/activity_entry.h"

namespace wl {
namespace tests {

namespace {

const std::string fire = "\xF0\x9F\x94\xA5";
const std::string replacement = "\xEF\xBF\xBD";
const std::string old_fire = "\xED\xA0\xBD\xED\xB4\xA5";
// A reserved documentation domain, so no row names a real site.
const std::string documentation_address = "example.com";

}  // namespace

bool activity_entry_to_csv_test::run() {
    try {
        const time_point started = time_from_string("2026-12-04 10:00:00", api_time_format);
        const time_point completed = time_from_string("2026-12-04 10:00:30", api_time_format);
        const std::string start_text = time_to_api_string(started);
        const std::string end_text = time_to_api_string(completed);

        auto row_of = [&](const std::string& title, const std::string& address) {
            activity_entry entry;
            entry.application_name = "slack";
            entry.started = started;
            entry.completed = completed;
            entry.window_title = title;
            entry.extended_info = address;
            return entry.to_csv();
        };
        auto expected_row = [&](const std::string& title_column, const std::string& address_column) {
            return "slack,,," + title_column + "," + address_column + "," + start_text + "," + end_text + ",,,,,\r\n";
        };

        const std::string quote = "\"";
        const std::string broken_title = "Deploy " + old_fire + ", caf\xE9\nline two";
        const std::string broken_address = documentation_address + "/" + fire + std::string(1, '\0') + "?q";
        const std::string broken_row = row_of(broken_title, broken_address);
        check_equal(broken_row,
                    expected_row(quote + "Deploy " + fire + ", caf" + replacement + "\nline two" + quote,
                                 documentation_address + "/" + fire + "?q"),
                    "a row should be valid UTF-8 with no NUL, and its commas, quotes and line ending in place");
        check_equal(utf8_sanitize(broken_row), broken_row, "a row should already be valid UTF-8");

        check_equal(row_of("a,b\xE2", documentation_address),
                    expected_row(quote + "a,b" + replacement + quote, documentation_address),
                    "a character cut short before the closing quote should not take the quote with it");

        check_equal(row_of("a\xE2\x80" + std::string(1, '\0') + "\x93", documentation_address),
                    expected_row("a" + replacement + replacement + replacement, documentation_address),
                    "a NUL inside a broken character should be dropped after the bytes around it are replaced");

        const std::string mail_address = "mail." + documentation_address;
        check_equal(row_of("Inbox " + fire, mail_address), expected_row("Inbox " + fire, mail_address),
                    "a valid row should not change");
    } catch (const std::exception&) {
        fail("building a row should not throw, even with a bad character in it");
        return false;
    }
    return true;
}

}  // namespace tests
}  // namespace wl
