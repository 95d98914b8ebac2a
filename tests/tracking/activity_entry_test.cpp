#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "WLCore/debug_log.h"
#include "WLCore/wl_time.h"
#include "WLCore/wl_utf8.h"
#include "support/fakes/fake_clock.h"
#include "support/installed.h"
#include "support/data_folder_guard.h"
#include "support/time_zone_guard.h"
#include "tracking/activity_entry.h"

namespace {

using wl::activity_entry;
using wl::tests::time_zone_guard;

constexpr wl::time_point second = wl::ticks_per_second;
// 2026-12-04 10:00:00 UTC.
constexpr wl::time_point start_utc = 1796378400LL * second;

const std::string fire = "\xF0\x9F\x94\xA5";
const std::string replacement = "\xEF\xBF\xBD";
// The fire emoji as two encoded UTF-16 halves.
const std::string fire_in_halves = "\xED\xA0\xBD\xED\xB4\xA5";
const std::string nul(1, '\0');

activity_entry slack_record(const std::string& title, const std::string& address) {
    activity_entry entry;
    entry.application_name = "slack";
    entry.started = start_utc;
    entry.completed = start_utc + 30 * second;
    entry.window_title = title;
    entry.extended_info = address;
    return entry;
}

std::string slack_row(const std::string& title_column, const std::string& address_column) {
    return "slack,,," + title_column + "," + address_column +
           ",2026-12-04 10:00:00,2026-12-04 10:00:30,,,,,\r\n";
}

TEST(ActivityEntryTest, StartsAndClearsToEmptyTextsAndInvalidTimes) {
    activity_entry entry;
    for (int pass = 0; pass < 2; ++pass) {
        EXPECT_EQ(entry.application_name, "");
        EXPECT_EQ(entry.computer_name, "");
        EXPECT_EQ(entry.extended_info, "");
        EXPECT_EQ(entry.os_username, "");
        EXPECT_EQ(entry.process_name, "");
        EXPECT_EQ(entry.column3_text, "");
        EXPECT_EQ(entry.application_version, "");
        EXPECT_EQ(entry.window_title, "");
        EXPECT_EQ(entry.column8_text, "");
        EXPECT_EQ(entry.started, wl::invalid_time());
        EXPECT_EQ(entry.completed, wl::invalid_time());

        entry.application_name = "chrome";
        entry.computer_name = "DESK-1";
        entry.extended_info = "https://example.com/";
        entry.os_username = "ann";
        entry.process_name = "chrome.exe";
        entry.column3_text = "x";
        entry.application_version = "1.2.3.4";
        entry.window_title = "Example";
        entry.started = start_utc;
        entry.completed = start_utc + second;
        entry.clear();
    }
}

TEST(ActivityEntryTest, RowHasTheTwelveColumnsInTheServiceOrder) {
    time_zone_guard zone("UTC0");
    activity_entry entry;
    entry.application_name = "chrome";
    entry.computer_name = "DESK-1";
    entry.extended_info = "https://example.com/";
    entry.os_username = "ann";
    entry.process_name = "chrome.exe";
    entry.application_version = "120.0.6099.130";
    entry.window_title = "Example Domain";
    entry.started = start_utc;
    entry.completed = start_utc + 30 * second;
    EXPECT_EQ(entry.to_csv(),
              "chrome,120.0.6099.130,,Example Domain,https://example.com/,2026-12-04 10:00:00,"
              "2026-12-04 10:00:30,,,,,\r\n");
}

TEST(ActivityEntryTest, TimesAreLocalTime) {
    time_zone_guard zone("EST5EDT");
    const activity_entry entry = slack_record("t", "a");
    EXPECT_EQ(entry.to_csv(), "slack,,,t,a,2026-12-04 05:00:00,2026-12-04 05:00:30,,,,,\r\n");
}

TEST(ActivityEntryTest, RowsAreQuotedRepairedAndKeepTheirShape) {
    time_zone_guard zone("UTC0");
    struct row {
        const char* what;
        std::string title;
        std::string address;
        std::string title_column;
        std::string address_column;
    };
    const row rows[] = {
        {"comma, quote and line feed in the title", "Deploy, \"prod\"\nnow", "https://example.com/",
         "\"Deploy, \"\"prod\"\"\nnow\"", "https://example.com/"},
        {"CR LF inside a title stays inside its quotes", "a\r\nb", "example.com", "\"a\r\nb\"", "example.com"},
        {"halves, a bad byte and a NUL", "Deploy " + fire_in_halves + ", caf\xE9\nline two",
         "example.com/" + fire + nul + "?q", "\"Deploy " + fire + ", caf" + replacement + "\nline two\"",
         "example.com/" + fire + "?q"},
        {"a character cut short before the closing quote", "a,b\xE2", "example.com",
         "\"a,b" + replacement + "\"", "example.com"},
        {"a NUL inside a broken character", "a\xE2\x80" + nul + "\x93", "example.com",
         "a" + replacement + replacement + replacement, "example.com"},
        {"a NUL in the title alone", "Inbox" + nul + " (3)", "example.com", "Inbox (3)", "example.com"},
        {"valid UTF-8 is kept", "Inbox " + fire, "mail.example.com", "Inbox " + fire, "mail.example.com"},
        {"empty title and address", "", "", "", ""},
    };
    for (const row& r : rows) {
        const std::string csv = slack_record(r.title, r.address).to_csv();
        EXPECT_EQ(csv, slack_row(r.title_column, r.address_column)) << r.what;
        EXPECT_EQ(wl::utf8_sanitize(csv), csv) << r.what;
        EXPECT_EQ(csv.find('\0'), std::string::npos) << r.what;
    }
}

TEST(ActivityEntryTest, EveryTextColumnIsQuotedWhenItNeedsIt) {
    time_zone_guard zone("UTC0");
    activity_entry entry;
    entry.application_name = "My \"App\"";
    entry.application_version = "1,2";
    entry.window_title = "t";
    entry.extended_info = "a\rb";
    entry.started = start_utc;
    entry.completed = start_utc;
    EXPECT_EQ(entry.to_csv(),
              "\"My \"\"App\"\"\",\"1,2\",,t,\"a\rb\",2026-12-04 10:00:00,2026-12-04 10:00:00,,,,,\r\n");
}

TEST(ActivityEntryTest, RowDoesNotChangeTheRecord) {
    time_zone_guard zone("UTC0");
    const activity_entry entry = slack_record("a\xE2" + nul, "x");
    const std::string first = entry.to_csv();
    EXPECT_EQ(entry.window_title, "a\xE2" + nul);
    EXPECT_EQ(entry.to_csv(), first);
}

TEST(ActivityEntryTest, CompletedBeforeStartedIsWrittenAsItIs) {
    time_zone_guard zone("UTC0");
    activity_entry entry = slack_record("t", "a");
    entry.completed = start_utc - 60 * second;
    EXPECT_EQ(entry.to_csv(), "slack,,,t,a,2026-12-04 10:00:00,2026-12-04 09:59:00,,,,,\r\n");
}

TEST(ActivityEntryTest, FreshRecordShowsTheEpochInLocalTime) {
    {
        time_zone_guard zone("UTC0");
        EXPECT_EQ(activity_entry().to_csv(), ",,,,,1970-01-01 00:00:00,1970-01-01 00:00:00,,,,,\r\n");
    }
    {
        time_zone_guard zone("EST5EDT");
        activity_entry entry = slack_record("t", "a");
        entry.clear();
        EXPECT_EQ(entry.to_csv(), ",,,,,1969-12-31 19:00:00,1969-12-31 19:00:00,,,,,\r\n");
    }
}

TEST(ActivityEntryTest, AFailedTimeConversionIsPassedOnUnchanged) {
    time_zone_guard zone("UTC0");
    activity_entry entry = slack_record("t", "a");
    entry.started = -10 * second;
    try {
        entry.to_csv();
        FAIL() << "a time before 1970 should not convert";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "localtime failed");
    }
    entry.started = start_utc;
    entry.completed = -second;
    EXPECT_THROW(entry.to_csv(), std::runtime_error);
}

class ActivityEntryLogTest : public testing::Test {
protected:
    time_zone_guard zone{"UTC0"};
    // 2024-03-05 14:07:09 UTC
    wl::tests::installed<wl::tests::fake_clock> clock{1709647629LL * second};
    wl::tests::data_folder_guard data;
    wl::tests::scoped_debug_log log{0x2};

    static std::string logged() { return wl::tests::scoped_debug_log::contents(); }
};

TEST_F(ActivityEntryLogTest, RepairIsLoggedWithWhatChanged) {
    struct row {
        std::string application;
        std::string title;
        std::string line;  // empty: nothing logged
    };
    const std::string stamp = "20240305T140709:2:[activity_entry:to_csv] ";
    const row rows[] = {
        {"slack", "Inbox " + fire, ""},
        {"slack", "a" + nul + "b", stamp + "Dropped NUL bytes in the entry for slack\n"},
        {"slack", "caf\xE9", stamp + "Replaced text that was not valid UTF-8 in the entry for slack\n"},
        {"slack", "caf\xE9" + nul,
         stamp + "Replaced text that was not valid UTF-8 and dropped NUL bytes in the entry for slack\n"},
        {"sl\xFF" "ack", "t", stamp + "Replaced text that was not valid UTF-8 in the entry for sl" + replacement + "ack\n"},
    };
    for (const row& r : rows) {
        wl::debug_log::restart();
        activity_entry entry = slack_record(r.title, "example.com");
        entry.application_name = r.application;
        entry.to_csv();
        EXPECT_EQ(logged(), r.line) << r.line;
    }
}

TEST_F(ActivityEntryLogTest, AFailedRowLogsWhichTimesWereUnset) {
    activity_entry entry = slack_record("t", "a");
    entry.started = -10 * second;
    entry.completed = wl::invalid_time();
    EXPECT_THROW(entry.to_csv(), std::runtime_error);
    // The time conversion logs its own line first; this line comes last.
    const std::string line =
        "20240305T140709:2:[activity_entry:to_csv] building the entry threw, started invalid: 0, "
        "completed invalid: 1\n";
    const std::string text = logged();
    ASSERT_GE(text.size(), line.size());
    EXPECT_EQ(text.substr(text.size() - line.size()), line) << text;
}

}  // namespace
