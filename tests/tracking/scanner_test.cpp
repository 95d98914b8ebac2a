// The scanner's rules, as sequences: samples (time, idle time, process,
// title, address) go in, the completed rows come out. Boundaries: a clock
// skew of exactly 30 s, the 4-hour split at T - 1 s, idle time of 300 s,
// the idle-activity list, the logging state, the application and title
// rules, the address cut, and broken texts from other programs.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <atomic>
#include <chrono>
#include <map>
#include <thread>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "WLCore/config.h"
#include "WLCore/csv.h"
#include "WLCore/filesystem.h"
#include "WLCore/folders.h"
#include "WLCore/wl_time.h"
#include "WLCore/wl_utf8.h"
#include "support/config_guard.h"
#include "support/fakes/fake_clock.h"
#include "support/installed.h"
#include "support/fakes/fake_foreground_window.h"
#include "support/fakes/fake_idle.h"
#include "support/fakes/fake_known_folders.h"
#include "support/temp_folder.h"
#include "support/gzip_inflate.h"
#include "support/time_zone_guard.h"
#include "tracking/activities_manager.h"
#include "tracking/block_list_view.h"
#include "tracking/extended_info_grabber.h"
#include "tracking/extended_info_grabber_factory.h"
#include "tracking/focus_manager.h"
#include "tracking/logger.h"
#include "tracking/scan_step.h"
#include "tracking/scanner.h"
#include "tracking/windows_grabber.h"

namespace {

using wl::time_point;

constexpr time_point second = wl::ticks_per_second;
constexpr time_point minute = 60 * second;
constexpr time_point hour = 60 * minute;
// 2026-12-04 10:00:00 UTC.
constexpr time_point start_utc = 1796378400LL * second;

constexpr time_point s(std::int64_t seconds) { return seconds * second; }

// One sample: when (after start_utc), the user's idle seconds, and what is
// in front. The process id follows the process name unless given.
struct sample_line {
    time_point at;
    double idle;
    std::string process;
    std::string title;
    std::string address = "";
    std::string pid = "";
};

// One expected row: application, title, address, start and end (after
// start_utc). The version column is the samples' "1.0.0.0".
struct row_line {
    std::string application;
    std::string title;
    std::string address;
    time_point from;
    time_point to;
};

std::string row_text(const row_line& row) {
    return wl::csv_escape(row.application) + ",1.0.0.0,," + wl::csv_escape(row.title) + "," +
           wl::csv_escape(row.address) + "," + wl::time_to_api_string(start_utc + row.from) + "," +
           wl::time_to_api_string(start_utc + row.to) + ",,,,,\r\n";
}

std::vector<std::string> rows(const std::vector<row_line>& expected) {
    std::vector<std::string> out;
    for (const row_line& row : expected) out.push_back(row_text(row));
    return out;
}

// Capture methods that answer what the test puts in front.
class scripted_address : public wl::extended_info_grabber {
public:
    scripted_address(const std::string& process, const std::string& key, const std::string& id, wl::config& settings,
                     const std::string& address)
        : extended_info_grabber(process, key, id, settings), address_(address) {}
    std::string get_extended_info() override { return address_; }

private:
    const std::string& address_;
};

class scripted_factory : public wl::extended_info_grabber_factory {
public:
    scripted_factory(wl::config& settings, const std::string& address)
        : extended_info_grabber_factory(settings), address_(address) {}
    std::unique_ptr<wl::extended_info_grabber> extended_info_grabber_for_path_dynstr(
        const std::string& process, const std::string& key, const std::string& id,
        const wl::DynamicStructure&) override {
        return std::make_unique<scripted_address>(process, key, id, settings(), address_);
    }

private:
    const std::string& address_;
};

// The platform's grabber over the scripted window, with reads that can be
// made to fail as a back end's can: the next `failing_*` reads of each kind
// throw. Counts the title reads.
class faulty_grabber : public wl::windows_grabber {
public:
    using windows_grabber::windows_grabber;

    std::string active_process_id() override {
        if (take(failing_process_ids)) throw std::runtime_error("process id refused");
        return windows_grabber::active_process_id();
    }
    std::string active_process_name() override {
        if (take(failing_process_names)) throw std::runtime_error("process name refused");
        return windows_grabber::active_process_name();
    }
    std::string active_window_title() override {
        ++title_reads;
        if (take(failing_titles)) throw std::runtime_error("title refused");
        return windows_grabber::active_window_title();
    }

    int failing_process_ids = 0;
    int failing_process_names = 0;
    int failing_titles = 0;
    int title_reads = 0;

private:
    static bool take(int& failing) {
        if (failing <= 0) return false;
        --failing;
        return true;
    }
};

// Drives one scanner through sample lines, with the fake clock, the fake idle
// time and the scripted window in front, and collects the rows it hands to
// the logger. The clock, the idle time and the window are the fixture's.
class scanner_harness {
public:
    scanner_harness(wl::tests::fake_clock& clock, wl::tests::fake_idle& idle,
                    wl::tests::foreground_window_driver& front)
        : clock_(clock),
          idle_(idle),
          front_(front),
          manager_(std::make_shared<wl::activities_manager>()),
          scanner_(make_scanner()) {}

    void run(const std::vector<sample_line>& lines) {
        for (const sample_line& line : lines) scan(line);
    }

    void scan(const sample_line& line) {
        clock_.set_wall_ticks(start_utc + line.at);
        idle_.set_idle_milliseconds(static_cast<std::uint32_t>(line.idle * 1000));
        front_.clear_samples();
        front_.push_sample({pid_of(line), line.process, "C:/Programs/" + line.process, line.title, "1.0.0.0"});
        address_ = line.address;
        scanner_->scan();
    }

    // What the program does at exit: the scanner goes, the open record with it.
    void stop() { scanner_.reset(); }

    std::vector<std::string> rows() const {
        std::lock_guard<std::mutex> lock(manager_->mutex);
        return std::vector<std::string>(manager_->current_log.begin(), manager_->current_log.end());
    }
    bool record_open() const { return scanner_->state().record_open(); }
    const wl::scan_step& step() const { return scanner_->state(); }
    wl::scanner& scanner() { return *scanner_; }
    wl::activities_manager& manager() { return *manager_; }
    faulty_grabber& grabber() { return *grabber_; }
    std::string& address() { return address_; }

private:
    std::unique_ptr<wl::scanner> make_scanner() {
        auto made = std::make_unique<faulty_grabber>(wl::config::instance(),
                                                     std::make_unique<scripted_factory>(wl::config::instance(), address_));
        grabber_ = made.get();
        return std::make_unique<wl::scanner>(manager_, std::move(made));
    }

    std::uint32_t pid_of(const sample_line& line) {
        if (!line.pid.empty()) return static_cast<std::uint32_t>(std::stoul(line.pid));
        auto found = pids_.find(line.process);
        if (found == pids_.end()) found = pids_.emplace(line.process, 100 + static_cast<std::uint32_t>(pids_.size())).first;
        return found->second;
    }

    wl::tests::fake_clock& clock_;
    wl::tests::fake_idle& idle_;
    wl::tests::foreground_window_driver& front_;
    std::string address_;
    std::shared_ptr<wl::activities_manager> manager_;
    faulty_grabber* grabber_ = nullptr;
    std::unique_ptr<wl::scanner> scanner_;
    std::map<std::string, std::uint32_t> pids_;
};

class ScannerTest : public testing::Test {
protected:
    ScannerTest() : zone_("UTC0") {
        settings().set_account_key("account-key");
        settings().set_data_key("data-key");
        settings().set_debug_log_level(0x2 | 0x8);
        settings().set_full_urls_enabled(true);
        settings().set_whitelist_enabled(false);
        wl::FocusManager::set_test_instance(&focus_);
    }
    ~ScannerTest() override { wl::FocusManager::set_test_instance(nullptr); }


    wl::config& settings() { return guard_.settings(); }

    // Runs the lines through the fixture's scanner; gives every row so far.
    std::vector<std::string> run(const std::vector<sample_line>& lines) {
        harness_.run(lines);
        return harness_.rows();
    }

    // Samples every `step` from `from` to `to` (both included) of one window.
    static void steady(std::vector<sample_line>& lines, time_point from, time_point to, time_point step,
                       const std::string& process, const std::string& title, double idle = 0) {
        for (time_point at = from; at <= to; at += step) lines.push_back({at, idle, process, title});
    }

    // The clock first: the settings' defaults are relative to it.
    wl::tests::installed<wl::tests::fake_clock> clock_{start_utc};
    wl::tests::config_guard guard_;
    wl::tests::time_zone_guard zone_;
    wl::tests::installed<wl::tests::fake_idle> idle_;
    wl::tests::installed<wl::tests::fake_foreground_window> front_;
    wl::FocusManager focus_;
    scanner_harness harness_{clock_, idle_, front_};
};

// ---- Clock skew ----

TEST_F(ScannerTest, TheFirstScanReportsNoSkewAndNoFailure) {
    EXPECT_TRUE(run({{s(0), 0, "chrome.exe", "Inbox"}}).empty());
    EXPECT_TRUE(harness_.record_open());
    // There was no scan before to be skewed from, and nothing failed.
    EXPECT_EQ(guard_.log_text(), "");

    // A real skew later, with nothing open, completes nothing and fails nothing.
    run({{s(1), 400, "chrome.exe", "Inbox"}, {s(100), 400, "chrome.exe", "Inbox"}});
    const std::string log = guard_.log_text();
    EXPECT_NE(log.find(":8:[scanner:scan] System clock skewed, completing record."), std::string::npos) << log;
    EXPECT_EQ(log.find(":2:"), std::string::npos) << log;
}

TEST_F(ScannerTest, ARecordOpenWhileSignedOutEndsAtItsLastSignedInScan) {
    run({{s(0), 0, "code.exe", "main.cpp"}, {s(1), 0, "code.exe", "main.cpp"}, {s(5), 0, "code.exe", "main.cpp"}});
    settings().set_account_key("");
    run({{s(6), 0, "code.exe", "main.cpp"}, {s(60), 0, "slack.exe", "general"}});
    EXPECT_TRUE(harness_.rows().empty());
    settings().set_account_key("account-key");
    EXPECT_EQ(run({{s(100), 0, "code.exe", "main.cpp"}}), rows({{"code", "main.cpp", "", s(0), s(5)}}));
}

TEST_F(ScannerTest, ClockSkewEndsTheRecordWithThePreviousScansTime) {
    struct skew_case {
        const char* name;
        time_point next_scan;  // after the scan at 10 s
        bool ends;
    };
    const skew_case cases[] = {
        {"forward exactly 30 s", s(40), false},
        {"forward 30 s and one tick", s(40) + 1, true},
        {"backward one tick", s(10) - 1, true},
        {"the same time again", s(10), false},
    };
    for (const skew_case& each : cases) {
        SCOPED_TRACE(each.name);
        scanner_harness harness(clock_, idle_, front_);
        harness.run({{s(0), 0, "chrome.exe", "Inbox"},
                     {s(5), 0, "chrome.exe", "Inbox"},
                     {s(10), 0, "chrome.exe", "Inbox"},
                     {each.next_scan, 0, "chrome.exe", "Inbox"}});
        if (each.ends) {
            EXPECT_EQ(harness.rows(), rows({{"chrome", "Inbox", "", s(0), s(10)}}));
            EXPECT_FALSE(harness.record_open());
        } else {
            EXPECT_TRUE(harness.rows().empty());
            EXPECT_TRUE(harness.record_open());
        }
    }
}

TEST_F(ScannerTest, AfterASkewTheSameWindowStartsNoRecordButAChangedOneDoes) {
    EXPECT_EQ(run({{s(0), 0, "chrome.exe", "Inbox"},
                   {s(10), 0, "chrome.exe", "Inbox"},
                   {s(100), 0, "chrome.exe", "Inbox"},  // skew: ends; the same window starts none
                   {s(101), 0, "chrome.exe", "Inbox"},
                   {s(102), 0, "chrome.exe", "Sent"},  // a new title starts one
                   {s(110), 0, "chrome.exe", "Sent"},
                   {s(111), 0, "slack.exe", "general"}}),
              rows({{"chrome", "Inbox", "", s(0), s(10)}, {"chrome", "Sent", "", s(102), s(111)}}));
}

TEST_F(ScannerTest, ARecordWhoseEndIsStillUnsetWritesNoRowBackTo1970) {
    // Started at 0 s; the clock goes back before the next scan set its end.
    EXPECT_TRUE(run({{s(0), 0, "chrome.exe", "Inbox"}, {s(0) - 1, 0, "chrome.exe", "Inbox"}}).empty());
    EXPECT_FALSE(harness_.record_open());
}

// ---- The 4-hour split ----

TEST_F(ScannerTest, ARecordOfFourHoursIsSplitOneSecondBeforeThePreviousScansTime) {
    std::vector<sample_line> lines;
    steady(lines, 0, 4 * hour + s(30), s(30), "code.exe", "main.cpp");
    lines.push_back({4 * hour + s(31), 0, "slack.exe", "general"});
    EXPECT_EQ(run(lines), rows({{"code", "main.cpp", "", s(0), 4 * hour - s(1)},
                                {"code", "main.cpp", "", 4 * hour - s(1), 4 * hour + s(31)}}));
}

TEST_F(ScannerTest, ARecordJustUnderFourHoursIsNotSplit) {
    std::vector<sample_line> lines;
    steady(lines, 0, 4 * hour - s(30), s(30), "code.exe", "main.cpp");
    lines.push_back({4 * hour - s(1), 0, "code.exe", "main.cpp"});
    lines.push_back({4 * hour, 0, "slack.exe", "general"});  // had lasted 4 h - 1 s at the previous scan
    EXPECT_EQ(run(lines), rows({{"code", "main.cpp", "", s(0), 4 * hour}}));
}

// ---- Partial scanning ----

TEST_F(ScannerTest, PartialScanningSplitsAMinuteLongRecordAtTheFirstActiveScan) {
    settings().set_partial_scanning_enabled(true);
    std::vector<sample_line> lines;
    steady(lines, 0, s(60), s(10), "code.exe", "main.cpp", 5);  // idle 5 s: no split
    lines.push_back({s(70), 0.5, "code.exe", "main.cpp"});      // lasted 60 s at the previous scan
    lines.push_back({s(75), 0, "slack.exe", "general"});
    EXPECT_EQ(run(lines), rows({{"code", "main.cpp", "", s(0), s(69)}, {"code", "main.cpp", "", s(69), s(75)}}));
}

TEST_F(ScannerTest, WithoutPartialScanningARecordGoesOnUntilTheFocusChanges) {
    std::vector<sample_line> lines;
    steady(lines, 0, s(600), s(10), "code.exe", "main.cpp");
    lines.push_back({s(601), 0, "slack.exe", "general"});
    EXPECT_EQ(run(lines), rows({{"code", "main.cpp", "", s(0), s(601)}}));
}

// ---- Idle time ----

TEST_F(ScannerTest, IdleBeyondTheThresholdEndsTheRecordWhenTheUserWentIdle) {
    std::vector<sample_line> lines;
    steady(lines, 0, s(600), s(30), "word.exe", "Report");
    lines.push_back({s(630), 300, "word.exe", "Report"});  // exactly 300 s: the record goes on
    lines.push_back({s(660), 301, "word.exe", "Report"});  // ends 300 s before this scan
    lines.push_back({s(690), 331, "word.exe", "Report"});  // no start while idle
    lines.push_back({s(720), 0, "word.exe", "Report"});    // back at the same window: no start
    lines.push_back({s(721), 0, "word.exe", "Summary"});
    lines.push_back({s(730), 0, "slack.exe", "general"});
    EXPECT_EQ(run(lines), rows({{"word", "Report", "", s(0), s(360)}, {"word", "Summary", "", s(721), s(730)}}));
}

TEST_F(ScannerTest, TheIdlePullBackNeverEndsARecordBeforeItStarts) {
    std::vector<sample_line> lines;
    steady(lines, 0, s(60), s(30), "word.exe", "Report");
    lines.push_back({s(61), 0, "word.exe", "Draft"});     // a record starting at 61 s
    lines.push_back({s(90), 0, "word.exe", "Draft"});
    lines.push_back({s(120), 400, "word.exe", "Draft"});  // idle since before it began
    lines.push_back({s(121), 0, "slack.exe", "general"});
    lines.push_back({s(130), 0, "slack.exe", "general"});
    harness_.run(lines);
    harness_.stop();
    EXPECT_EQ(harness_.rows(), rows({{"word", "Report", "", s(0), s(61)}, {"slack", "general", "", s(121), s(130)}}));
}

TEST_F(ScannerTest, AnIdleActivityInFrontKeepsTheRecordUpToTheMaximumAway) {
    settings().set_idle_activities({"zoom"});
    settings().set_idle_activity_max_away(900);
    std::vector<sample_line> lines;
    steady(lines, 0, s(600), s(30), "zoom.exe", "Meeting");
    lines.push_back({s(630), 301, "zoom.exe", "Meeting"});  // idle, but in a meeting
    lines.push_back({s(660), 899, "zoom.exe", "Meeting"});
    lines.push_back({s(690), 900, "zoom.exe", "Meeting"});  // not less than the maximum: ends
    EXPECT_EQ(run(lines), rows({{"zoom", "Meeting", "", s(0), s(390)}}));
}

TEST_F(ScannerTest, TheIdleActivityListMatchesTheAddressAndTheTitleToo) {
    struct list_case {
        const char* name;
        sample_line sample;
        bool kept;
    };
    const list_case cases[] = {
        {"in the process name", {0, 0, "zoom.exe", "Meeting"}, true},
        {"in the address", {0, 0, "chrome.exe", "Call", "https://meet.example/abc"}, true},
        {"in the title", {0, 0, "teams.exe", "meet with Bo"}, true},
        {"case kept", {0, 0, "chrome.exe", "MEET", "https://MEET.example"}, false},
        {"nowhere", {0, 0, "word.exe", "Report"}, false},
    };
    settings().set_idle_activities({"zoom", "meet"});
    for (const list_case& each : cases) {
        SCOPED_TRACE(each.name);
        scanner_harness harness(clock_, idle_, front_);
        sample_line line = each.sample;
        std::vector<sample_line> lines;
        for (time_point at = 0; at <= s(600); at += s(30)) {
            line.at = at;
            lines.push_back(line);
        }
        line.at = s(630);
        line.idle = 301;
        lines.push_back(line);
        harness.run(lines);
        EXPECT_EQ(settings().get_idle_activity_in_front(), each.kept);
        EXPECT_EQ(harness.record_open(), each.kept);
    }
}

// ---- Logging state ----

TEST_F(ScannerTest, APauseEndsTheRecordAndNothingStartsUntilTheWindowChanges) {
    std::vector<sample_line> lines;
    steady(lines, 0, s(20), s(10), "code.exe", "main.cpp");
    harness_.run(lines);
    settings().set_paused_until(start_utc + s(60));
    harness_.run({{s(30), 0, "code.exe", "main.cpp"}, {s(40), 0, "slack.exe", "general"}});
    EXPECT_EQ(harness_.rows(), rows({{"code", "main.cpp", "", s(0), s(30)}}));
    EXPECT_FALSE(harness_.record_open());
    // The pause is over at 60 s; the window is the one of the last start.
    harness_.run({{s(50), 0, "code.exe", "main.cpp"}, {s(60), 0, "code.exe", "main.cpp"}});
    EXPECT_FALSE(harness_.record_open());
    harness_.run({{s(61), 0, "slack.exe", "general"}, {s(70), 0, "slack.exe", "general"}});
    harness_.stop();
    EXPECT_EQ(harness_.rows(), rows({{"code", "main.cpp", "", s(0), s(30)}, {"slack", "general", "", s(61), s(70)}}));
}

TEST_F(ScannerTest, LoggingIsActiveOnlyWhenEnabledUnpausedAndScheduled) {
    struct state_case {
        const char* name;
        bool enabled;
        time_point paused_until;    // after start_utc
        bool schedule_outside;      // the schedule excludes now
        time_point override_until;  // after start_utc
        bool active;
    };
    const state_case cases[] = {
        {"enabled, nothing else", true, -hour, false, -hour, true},
        {"disabled", false, -hour, false, -hour, false},
        {"paused until later", true, s(1), false, -hour, false},
        {"pause ends now", true, s(0), false, -hour, true},
        {"outside the schedule", true, -hour, true, -hour, false},
        {"outside the schedule, override until later", true, -hour, true, s(1), true},
        {"outside the schedule, override ended now", true, -hour, true, s(0), false},
        {"override does not lift a pause", true, s(1), true, s(1), false},
    };
    for (const state_case& each : cases) {
        SCOPED_TRACE(each.name);
        settings().set_logging_enabled(each.enabled);
        settings().set_paused_until(start_utc + each.paused_until);
        settings().set_logging_schedule_enabled(each.schedule_outside);
        settings().set_logging_scheduled_days(0x7F);
        settings().set_logging_scheduled_start_hour(0);
        settings().set_logging_scheduled_stop_hour(60);  // 00:00:00 to 00:01:00
        settings().set_logging_schedule_override_until(start_utc + each.override_until);
        // The schedule reads the process's clock; the rule gets the same time.
        EXPECT_EQ(wl::scan_step::logging_active(start_utc), each.active);
    }
}

TEST_F(ScannerTest, APendingStartRunsWhateverTheLoggingStateAndTheNextScanEndsIt) {
    settings().set_logging_enabled(false);
    EXPECT_EQ(run({{s(0), 0, "code.exe", "main.cpp"},
                   {s(1), 0, "code.exe", "main.cpp"},
                   {s(2), 0, "code.exe", "main.cpp"}}),
              rows({{"code", "main.cpp", "", s(0), s(1)}}));
    EXPECT_FALSE(harness_.record_open());
}

// ---- Application names and titles ----

TEST_F(ScannerTest, TheApplicationNameLosesOnlyAnExecutableEnding) {
    const std::pair<const char*, const char*> cases[] = {
        {"chrome.exe", "chrome"},     {"Slack.Exe", "Slack"},       {"WORD.EXE", "WORD"},
        {"Safari.app", "Safari"},     {"tool.exe.bak", "tool.exe.bak"}, {"tool.eXe", "tool.eXe"},
        {"firefox", "firefox"},       {"my.app.exe", "my.app"},     {".exe", ""},
    };
    for (const auto& each : cases) EXPECT_EQ(wl::scan_step::application_name_of(each.first), each.second) << each.first;
}

TEST_F(ScannerTest, AnUnknownProcessIsRecordedByItsId) {
    harness_.run({{s(0), 0, "", "Untitled", "", "4242"}, {s(5), 0, "slack.exe", "general"}});
    ASSERT_EQ(harness_.rows().size(), 1u);
    EXPECT_EQ(harness_.rows()[0].rfind("Unknown process - 4242,1.0.0.0,,Untitled,", 0), 0u) << harness_.rows()[0];
}

TEST_F(ScannerTest, TheProductsOwnWindowsAndBareTailKeepFixedTitles) {
    EXPECT_EQ(run({{s(0), 0, "wendlow.exe", "Settings"},
                   {s(1), 0, "wendlow.exe", "Assistant"},  // a title change ends nothing
                   {s(2), 0, "baretail.exe", "log.txt"},
                   {s(3), 0, "baretail.exe", "other.txt"},
                   {s(4), 0, "Wendlow.exe", "x"},
                   {s(5), 0, "slack.exe", "general"}}),
              rows({{"wendlow", "Wendlow", "", s(0), s(2)},
                    {"baretail", "BareTail", "", s(2), s(4)},
                    {"Wendlow", "Wendlow", "", s(4), s(5)}}));
}

TEST_F(ScannerTest, WithoutWindowTitlesTheColumnIsEmptyButTitleChangesStillEndRecords) {
    settings().set_window_titles_enabled(false);
    EXPECT_EQ(run({{s(0), 0, "chrome.exe", "Inbox"}, {s(5), 0, "chrome.exe", "Sent"}, {s(9), 0, "slack.exe", "x"}}),
              rows({{"chrome", "", "", s(0), s(5)}, {"chrome", "", "", s(5), s(9)}}));
}

// ---- Addresses ----

TEST_F(ScannerTest, AnAddressIsCutOnlyWhenLongerThan4096Bytes) {
    const std::string euro = "\xE2\x82\xAC";
    struct address_case {
        const char* name;
        std::string address;
        std::string recorded;
    };
    const std::string base = "https://example.com/";
    const address_case cases[] = {
        {"4096 bytes stay whole", base + std::string(4096 - base.size(), 'a'), base + std::string(4096 - base.size(), 'a')},
        {"4097 bytes become 4095", base + std::string(4097 - base.size(), 'a'), base + std::string(4095 - base.size(), 'a')},
        {"no cut inside a character",
         base + std::string(4094 - base.size(), 'a') + euro,  // 4097 bytes, the euro sign at 4094..4096
         base + std::string(4094 - base.size(), 'a')},
    };
    for (const address_case& each : cases) {
        SCOPED_TRACE(each.name);
        scanner_harness harness(clock_, idle_, front_);
        harness.run({{s(0), 0, "chrome.exe", "Page", each.address}});
        EXPECT_EQ(harness.step().record().extended_info, each.recorded);
        EXPECT_EQ(settings().get_current_url(), each.recorded);
    }
}

// ---- The scanner around the rules ----

TEST_F(ScannerTest, NothingIsSampledOrStampedWhileSignedOut) {
    settings().set_data_key("");
    const std::size_t looks = front_.looks_taken();
    harness_.run({{s(0), 0, "code.exe", "main.cpp"}, {s(1), 0, "code.exe", "main.cpp"}});
    EXPECT_EQ(front_.looks_taken(), looks);
    EXPECT_EQ(harness_.step().last_scan_time(), 0);
    EXPECT_FALSE(harness_.record_open());

    settings().set_data_key("data-key");
    harness_.run({{s(2), 0, "code.exe", "main.cpp"}, {s(3), 0, "slack.exe", "general"}});
    EXPECT_EQ(harness_.rows(), rows({{"code", "main.cpp", "", s(2), s(3)}}));
}

TEST_F(ScannerTest, IdentityAndCurrentSampleTextsGoToTheSettings) {
    front_.set_user_name("ann");
    front_.set_computer_name("DESK-1");
    front_.set_machine(wl::platform::machine_fact::manufacturer, "Maker");
    front_.set_machine(wl::platform::machine_fact::system_type, "x64-based PC");
    front_.set_machine(wl::platform::machine_fact::model, "Model 7");
    front_.set_machine(wl::platform::machine_fact::os_version, "10.0.19045");
    settings().set_current_window_title("left over");
    scanner_harness harness(clock_, idle_, front_);
    EXPECT_EQ(settings().get_os_username(), "ann");
    EXPECT_EQ(settings().get_computer_name(), "DESK-1");
    EXPECT_EQ(settings().get_brand(), "Maker");
    EXPECT_EQ(settings().get_make(), "x64-based PC");
    EXPECT_EQ(settings().get_model(), "Model 7");
    EXPECT_EQ(settings().get_platform_version(), "10.0.19045");
    EXPECT_EQ(settings().get_current_window_title(), "");

    harness.run({{s(0), 0, "chrome.exe", "News", "https://news.example/today"}});
    const wl::activity_entry& record = harness.step().record();
    EXPECT_EQ(record.computer_name, "DESK-1");
    EXPECT_EQ(record.os_username, "ann");
    EXPECT_EQ(record.application_version, "1.0.0.0");
    EXPECT_EQ(record.process_name, "chrome.exe");
    EXPECT_EQ(settings().get_current_process_name(), "chrome.exe");
    EXPECT_EQ(settings().get_current_window_title(), "News");
    EXPECT_EQ(settings().get_current_url(), "https://news.example/today");
    EXPECT_EQ(settings().get_current_application_version(), "1.0.0.0");
    EXPECT_EQ(wl::published_application_name(), "chrome");
}

// Runs one scan on a thread of its own and moves the clock on whenever the
// scanner waits (bounded by 30 s of real time).
void scan_releasing_waits(scanner_harness& harness, wl::tests::fake_clock& clock, const sample_line& line) {
    std::atomic<bool> done{false};
    std::thread scanning([&] {
        harness.scan(line);
        done.store(true);
    });
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done.load() && std::chrono::steady_clock::now() < limit) {
        if (clock.await_waiting(1, std::chrono::milliseconds(20))) clock.advance_seconds(1);
    }
    scanning.join();
}

TEST_F(ScannerTest, AnErrorAddressIsReadAgainTenTimesInTheScannersLife) {
    settings().set_debug_log_level(0x2 | 0x10);
    scan_releasing_waits(harness_, clock_, {s(0), 0, "chrome.exe", "News", "ERROR"});
    EXPECT_EQ(harness_.step().url_error_attempts(), 10);
    EXPECT_EQ(harness_.step().previous_extended_info(), "ERROR");
    EXPECT_EQ(harness_.step().record().extended_info, "");  // an ERROR is never recorded
    EXPECT_FALSE(harness_.step().start_pending());
    EXPECT_EQ(harness_.step().start_calls(), 11);

    // The budget is spent: no more waits, and each scan that still reads
    // ERROR finds a focus change ("E") and starts the record again.
    scan_releasing_waits(harness_, clock_, {s(20), 0, "chrome.exe", "News", "ERROR"});
    EXPECT_EQ(harness_.step().focus_answers(), "E");
    EXPECT_EQ(harness_.step().start_calls(), 1);
    EXPECT_EQ(harness_.step().url_error_attempts(), 10);
    harness_.run({{s(21), 0, "chrome.exe", "News", "https://news.example/"}, {s(22), 0, "chrome.exe", "News", "x"}});
    EXPECT_EQ(harness_.step().focus_answers(), "S");
    EXPECT_EQ(harness_.step().record().extended_info, "https://news.example/");
    EXPECT_EQ(harness_.rows(), rows({{"chrome", "News", "", s(0), s(20)}, {"chrome", "News", "", s(20), s(21)}}));
}

TEST_F(ScannerTest, TheTenThousandthRowWritesOneActivityFileOfTenThousandRows) {
    const int records = static_cast<int>(wl::logger::full_log_rows);
    for (int i = 0; i <= records; ++i)
        harness_.scan({s(i), 0, "code.exe", i % 2 ? "a.cpp" : "b.cpp"});
    EXPECT_EQ(harness_.manager().pending_rows(), 0u);
    const std::vector<std::string> files = wl::filesystem::list_directory(wl::activities_folder());
    ASSERT_EQ(files.size(), 1u);
    const std::string text = wl::tests::inflate_gzip(wl::tests::config_guard::read_file(files[0]));
    std::size_t lines = 0;
    for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2)) ++lines;
    EXPECT_EQ(lines, wl::logger::full_log_rows);
    EXPECT_EQ(text.substr(0, text.find("\r\n") + 2), row_text({"code", "b.cpp", "", s(0), s(1)}));
}

TEST_F(ScannerTest, TheDiagnosticLineOfARecordStartQuotesItsTexts) {
    settings().set_debug_log_level(0x2 | 0x1000);
    harness_.run({{s(0), 0, "chrome.exe", "say \"hi\"\r\n", "https://x.example/a\\b"}});
    const std::string ms = std::to_string((start_utc) / 10000);
    const std::string expected = ":4096:[parity]row started ms=" + ms + " row_start=" + ms +
                                 " pid=100 app=\"chrome\" title=\"say \\\"hi\\\"\\r\\n\" url=\"https://x.example/a\\\\b\"" +
                                 " url_ms=0 got_url=yes answers=P calls=1 attempts=0\n";
    const std::string log = guard_.log_text();
    EXPECT_NE(log.find(expected), std::string::npos) << log;
}

// ---- Texts from other programs ----

TEST_F(ScannerTest, ABrokenTitleNeitherSplitsTheRecordAtEveryScanNorReachesTheRow) {
    const std::string broken = std::string("Report \xE2\x82") + '\0' + " draft";  // cut-off character and a NUL
    std::vector<sample_line> lines;
    steady(lines, 0, s(10), s(1), "word.exe", broken);
    lines.push_back({s(11), 0, "slack.exe", "general"});
    const std::vector<std::string> out = run(lines);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0], row_text({"word", "Report \xEF\xBF\xBD\xEF\xBF\xBD draft", "", s(0), s(11)}));
}

TEST_F(ScannerTest, TheOpenRecordIsHandedToTheLoggerWhenTheScannerStops) {
    harness_.run({{s(0), 0, "code.exe", "main.cpp"}, {s(1), 0, "code.exe", "main.cpp"}, {s(2), 0, "code.exe", "main.cpp"}});
    harness_.scanner().complete_open_record();  // the scanning thread gave up
    EXPECT_EQ(harness_.rows(), rows({{"code", "main.cpp", "", s(0), s(2)}}));
    EXPECT_FALSE(harness_.record_open());
    harness_.stop();  // nothing open any more: nothing more
    EXPECT_EQ(harness_.rows().size(), 1u);

    scanner_harness at_exit(clock_, idle_, front_);
    at_exit.run({{s(10), 0, "code.exe", "main.cpp"}, {s(12), 0, "code.exe", "main.cpp"}});
    at_exit.stop();
    EXPECT_EQ(at_exit.rows(), rows({{"code", "main.cpp", "", s(10), s(12)}}));
}

// ---- Rows that cannot be handed over ----

TEST_F(ScannerTest, ARowThatCannotBeBuiltIsDroppedAndTheNextRecordsGoOn) {
    run({{s(0), 0, "code.exe", "main.cpp"}, {s(2), 0, "code.exe", "main.cpp"}});
    // The times of the row cannot be written: that record is given up.
    zone_.refuse_with(EOVERFLOW);
    EXPECT_NO_THROW(harness_.scan({s(3), 0, "slack.exe", "general"}));
    zone_.refuse_with(0);
    EXPECT_TRUE(harness_.rows().empty());
    const std::string log = guard_.log_text();
    EXPECT_NE(log.find(":2:[scanner::complete_record] Caught std::exception: localtime failed... _activity_entry info:\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find(":2:    window_title: main.cpp\n"), std::string::npos);
    EXPECT_NE(log.find(":2:    process_name: code.exe\n"), std::string::npos);
    EXPECT_NE(log.find(":2:  this entry has been thrown away to protect the integrity of the remaining data.\n"),
              std::string::npos);
    // The record of the window that came to the front is kept.
    EXPECT_EQ(run({{s(5), 0, "code.exe", "main.cpp"}}), rows({{"slack", "general", "", s(3), s(5)}}));

    // A split whose row cannot be built gives up the record too: it does
    // not go on as if its first part had been written.
    settings().set_partial_scanning_enabled(true);
    std::vector<sample_line> minute;
    steady(minute, s(10), s(70), s(1), "notes.exe", "todo");
    const std::size_t before = run(minute).size();
    EXPECT_TRUE(harness_.record_open());
    EXPECT_EQ(harness_.step().record().started, start_utc + s(10)) << "not split yet";
    zone_.refuse_with(EOVERFLOW);
    harness_.scan({s(71), 0, "notes.exe", "todo"});  // a minute: split
    zone_.refuse_with(0);
    EXPECT_FALSE(harness_.record_open());
    EXPECT_EQ(harness_.rows().size(), before);
}

TEST_F(ScannerTest, ARowWhoseFullBatchCannotBeWrittenStaysPendingAndScanningGoesOn) {
    for (std::size_t i = 1; i < wl::logger::full_log_rows; ++i) wl::logger::log(harness_.manager(), "earlier\r\n");
    run({{s(0), 0, "code.exe", "main.cpp"}});
    {
        // The activities folder cannot be made: the data folder is a file.
        wl::tests::temp_folder elsewhere;
        elsewhere.write_file("Wendlow", "not a folder");
        wl::tests::installed<wl::tests::fake_known_folders> folders(wl::to_wstr(elsewhere.path()));
        EXPECT_NO_THROW(harness_.scan({s(2), 0, "slack.exe", "general"}));
    }
    EXPECT_EQ(harness_.manager().pending_rows(), wl::logger::full_log_rows);
    EXPECT_EQ(harness_.rows().back(), row_text({"code", "main.cpp", "", s(0), s(2)}));
    const std::string log = guard_.log_text();
    EXPECT_NE(log.find(":2:[scanner::complete_record] Caught std::exception: "), std::string::npos) << log;
    EXPECT_NE(log.find(":2:  the row stays with the pending rows for the next write.\n"), std::string::npos);
    // The next write takes every row.
    run({{s(4), 0, "code.exe", "main.cpp"}});
    wl::logger::write_current_log_to_disk(harness_.manager());
    EXPECT_EQ(harness_.manager().pending_rows(), 0u);
}

// ---- Reads that fail ----

TEST_F(ScannerTest, ATitleThatCannotBeReadGivesAnEmptyTitleAndTheRecordStartsAtOnce) {
    harness_.grabber().failing_titles = 1;
    EXPECT_NO_THROW(harness_.scan({s(0), 0, "word.exe", "Report"}));
    EXPECT_TRUE(harness_.record_open());
    EXPECT_EQ(harness_.step().current_window_title(), "");
    EXPECT_EQ(harness_.step().last_scan_time(), start_utc);
    EXPECT_NE(guard_.log_text().find(
                  ":2:[scanner:start_record] Caught std::exception grabbing window_title: title refused\n"),
              std::string::npos);
    // Read again, the title differs from the empty one: a record of its own.
    EXPECT_EQ(run({{s(3), 0, "word.exe", "Report"}, {s(6), 0, "slack.exe", "general"}}),
              rows({{"word", "", "", s(0), s(3)}, {"word", "Report", "", s(3), s(6)}}));
}

TEST_F(ScannerTest, AProcessThatCannotBeReadEndsOnlyThatStartWhichKeepsItsTime) {
    // Idle beyond the threshold: the pending start runs without a focus
    // test, so its own reads are the scan's first.
    for (int* failing : {&harness_.grabber().failing_process_ids, &harness_.grabber().failing_process_names}) {
        *failing = 1;
        EXPECT_NO_THROW(harness_.scan({s(0), 400, "word.exe", "Report"}));
        EXPECT_TRUE(harness_.step().start_pending());
        EXPECT_FALSE(harness_.record_open());
        EXPECT_EQ(harness_.step().last_scan_time(), start_utc);
    }
    const std::string log = guard_.log_text();
    EXPECT_NE(log.find(":2:[scanner:start_record] Caught std::exception grabbing process_id: process id refused\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find(":2:[scanner:start_record] Caught std::exception grabbing process_name: process name refused\n"),
              std::string::npos)
        << log;
    // The next scan starts the record, from the time the start was first tried.
    EXPECT_EQ(run({{s(1), 0, "word.exe", "Report"}, {s(4), 0, "slack.exe", "general"}}),
              rows({{"word", "Report", "", s(0), s(4)}}));
}

TEST_F(ScannerTest, TheProductsOwnWindowsTitleIsNeverRead) {
    harness_.grabber().failing_titles = 1000;
    EXPECT_NO_THROW(run({{s(0), 0, "Wendlow.exe", "Assistant"}, {s(1), 0, "Wendlow.exe", "Settings"},
                         {s(2), 0, "baretail.exe", "log.txt"}, {s(3), 0, "wendlow.exe", "x"}}));
    EXPECT_EQ(harness_.grabber().title_reads, 0);
    EXPECT_EQ(harness_.rows(), rows({{"Wendlow", "Wendlow", "", s(0), s(2)}, {"baretail", "BareTail", "", s(2), s(3)}}));
}

// A block list whose reading fails, as the unblock rule meets it.
class failing_block_list : public wl::block_list_view {
public:
    using service = wl::block_list_view;
    bool blocking_applies() override { return true; }
    bool block_list_empty() override { throw std::runtime_error("block list unreadable"); }
    std::vector<std::string> block_list() override { throw std::runtime_error("block list unreadable"); }
    void set_block_list(const std::vector<std::string>&) override {}
    void clear_block_lists() override {}
};

TEST_F(ScannerTest, AFailedUnblockRuleEmptiesTheTitle) {
    wl::tests::installed<failing_block_list> broken;
    harness_.scan({s(0), 0, "chrome.exe", "News - Wendlow Unblock: all"});
    EXPECT_TRUE(harness_.record_open());
    EXPECT_EQ(harness_.step().current_window_title(), "");
    EXPECT_EQ(harness_.step().record().window_title, "");
    EXPECT_EQ(settings().get_current_window_title(), "");
    EXPECT_NE(guard_.log_text().find(
                  ":2:[scanner:start_record] Caught std::exception grabbing window_title: block list unreadable\n"),
              std::string::npos);
}

TEST_F(ScannerTest, BrokenTextsOfOtherProgramsAreRepairedEverywhereTheyGo) {
    const std::string cut = "\xE2\x82";  // a character cut off
    const std::string nul(1, '\0');
    const std::string fixed = wl::utf8_sanitize(cut);
    ASSERT_NE(fixed, cut);
    harness_.scan({s(0), 0, "ed" + cut + "it.exe", "Re" + nul + "port" + cut});
    const wl::activity_entry& record = harness_.step().record();
    EXPECT_EQ(record.process_name, "ed" + fixed + "it.exe");
    EXPECT_EQ(record.application_name, "ed" + fixed + "it");
    EXPECT_EQ(record.window_title, "Report" + fixed);
    EXPECT_EQ(settings().get_current_process_name(), record.process_name);
    EXPECT_EQ(settings().get_current_window_title(), record.window_title);
    EXPECT_EQ(wl::published_application_name(), record.application_name);

    // A browser's address.
    harness_.scan({s(1), 0, "chrome.exe", "News", "https://x.example/" + cut + nul});
    EXPECT_EQ(harness_.step().record().extended_info, "https://x.example/" + fixed);
    EXPECT_EQ(settings().get_current_url(), "https://x.example/" + fixed);
}

}  // namespace
