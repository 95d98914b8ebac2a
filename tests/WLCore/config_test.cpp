#include "WLCore/config.h"

#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "WLCore/debug_log.h"
#include "WLCore/strings.h"
#include "support/fakes/fake_clock.h"
#include "support/fakes/fake_data_protection.h"
#include "support/fakes/fake_new_files.h"
#include "support/installed.h"
#include "support/config_guard.h"
#include "support/time_zone_guard.h"

#if defined(_WIN32)
#include <windows.h>
#undef TEXT  // this file has its own
#endif

namespace wl {
namespace {

using tests::config_guard;
using tests::time_zone_guard;
using tests::fake_new_files;
using tests::installed;

constexpr std::int64_t second = ticks_per_second;
// 2024-03-05 14:07:10 UTC, a Tuesday.
constexpr std::int64_t fixed_now_seconds = 1709647630;

DynamicStructure parse(const std::string& json) { return DynamicStructure::FromJson(nlohmann::json::parse(json)); }

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::size_t count_of(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
    return count;
}

std::string join(const std::vector<std::string>& list) {
    std::string out;
    for (std::size_t i = 0; i < list.size(); ++i) out += (i ? "|" : "") + list[i];
    return out;
}

std::string show_mirrors(const std::vector<mirrored_account>& accounts) {
    std::vector<std::string> parts;
    for (const auto& account : accounts) parts.push_back(account.url + "=" + account.account_key);
    return join(parts);
}

std::string yes_no(bool value) { return value ? "true" : "false"; }

// Every test runs at a fixed time in UTC, so time points have fixed texts.
class ConfigTest : public ::testing::Test {
protected:
    ConfigTest() : clock_(fixed_now_seconds * second), zone_("UTC0") {}

    wl::tests::installed<wl::tests::fake_clock> clock_;
    time_zone_guard zone_;
};

// ---- The settings table: kind, how a test shows the value, a file value
// that differs from the default and how it shows. ----

enum class kind { text, secret, boolean, integer, duration, time, hour, list, mirrors };

struct setting_row {
    std::string key;
    kind type;
    std::function<std::string(const config&)> show;
    std::string sample_json;    // a file value of the right kind, not the default
    std::string sample_shown;   // how the setting shows after loading it
};

#define TEXT(name) \
    {#name, kind::text, [](const config& c) { return c.get_##name(); }, "\"sample " #name "\"", "sample " #name}
#define SECRET(name) \
    {#name, kind::secret, [](const config& c) { return c.get_##name(); }, "\"key " #name "\"", "key " #name}
#define BOOLEAN(name, default_value)                                                       \
    {#name, kind::boolean, [](const config& c) { return yes_no(c.get_##name()); },         \
     (default_value) ? "false" : "true", (default_value) ? "false" : "true"}
#define INTEGER(name, sample) \
    {#name, kind::integer, [](const config& c) { return std::to_string(c.get_##name()); }, #sample, #sample}
#define DURATION(name, text, seconds)                                                              \
    {#name, kind::duration, [](const config& c) { return std::to_string(c.get_##name()); },     \
     "\"" text "\"", std::to_string((seconds) * second)}
#define TIME(name)                                                                              \
    {#name, kind::time, [](const config& c) { return std::to_string(c.get_##name()); },       \
     "\"2023-Nov-20 08:30:15\"", std::to_string(1700469015LL * second)}
#define HOUR(name, text, seconds) \
    {#name, kind::hour, [](const config& c) { return std::to_string(c.get_##name()); }, "\"" text "\"", #seconds}
#define LIST(name) \
    {#name, kind::list, [](const config& c) { return join(c.get_##name()); }, "[\"one\",\"two\"]", "one|two"}

const std::vector<setting_row>& settings_table() {
    static const std::vector<setting_row> rows = {
        TEXT(ux),
        SECRET(account_key),
        SECRET(data_key),
        SECRET(enterprise_team_key),
        TEXT(enterprise_feedback_url),
        BOOLEAN(enterprise_flag_for_uninstall, false),
        DURATION(focus_session_default_length, "00:50:00", 3000),
        DURATION(scan_interval, "00:00:05", 5),
        DURATION(scan_partial_split_interval, "00:02:00", 120),
        BOOLEAN(partial_scanning_enabled, false),
        DURATION(push_interval, "00:10:00", 600),
        DURATION(push_initial_interval, "00:00:45", 45),
        DURATION(pull_interval, "01:00:00", 3600),
        DURATION(pull_initial_interval, "00:00:10", 10),
        TEXT(url),
        TEXT(api_url),
        BOOLEAN(corporate_network_workaround, false),
        BOOLEAN(auto_start, true),
        BOOLEAN(check_updates, true),
        TIME(last_update_check),
        TIME(last_successful_send),
        TEXT(proxy_server),
        TEXT(proxy_port),
        TEXT(proxy_username),
        SECRET(proxy_password_hash),
        BOOLEAN(proxy_detect_enabled, true),
        BOOLEAN(logging_enabled, true),
        BOOLEAN(logging_schedule_enabled, false),
        INTEGER(logging_scheduled_days, 62),
        HOUR(logging_scheduled_start_hour, "09:00:00", 32400),
        HOUR(logging_scheduled_stop_hour, "17:00:00", 61200),
        TIME(logging_schedule_override_until),
        BOOLEAN(full_urls_enabled, true),
        BOOLEAN(window_titles_enabled, true),
        BOOLEAN(whitelist_enabled, false),
        LIST(whitelist),
        INTEGER(idle_time_start, 120),
        INTEGER(idle_time_away, 600),
        INTEGER(idle_activity_max_away, 7200),
        LIST(idle_activities),
        BOOLEAN(offline_time_enabled, false),
        INTEGER(debug_log_level, 6),
        BOOLEAN(debug_log_send_enabled, false),
        BOOLEAN(first_time_running, true),
        TIME(paused_until),
        BOOLEAN(pausing_allowed, true),
        BOOLEAN(quitting_allowed, true),
        BOOLEAN(goto_dashboard_allowed, true),
        BOOLEAN(focused_time_allowed, true),
        BOOLEAN(log_idle_enabled, false),
        INTEGER(firefox_level, 3),
        BOOLEAN(first_grabber_enabled, true),
        BOOLEAN(backup_log, false),
        BOOLEAN(ui_sounds_on, false),
        BOOLEAN(assistant_always_on_top, false),
        BOOLEAN(focus_end_notify, false),
        BOOLEAN(strict_focus, false),
        INTEGER(strict_focus_upload, 1),
        BOOLEAN(primary_click_opens_menu, false),
        TEXT(last_version_launched),
        {"mirrored_accounts", kind::mirrors, [](const config& c) { return show_mirrors(c.get_mirrored_accounts()); },
         "[{\"url\":\"mirror.example\",\"account_key\":\"mirror key\"}]", "mirror.example=mirror key"},
    };
    return rows;
}

#undef TEXT
#undef SECRET
#undef BOOLEAN
#undef INTEGER
#undef DURATION
#undef TIME
#undef HOUR
#undef LIST

// One structure holding the sample of every row.
std::string all_samples_json() {
    std::string json = "{";
    for (const auto& row : settings_table()) {
        if (json.size() > 1) json += ",";
        json += "\"" + row.key + "\":" + row.sample_json;
    }
    return json + "}";
}

// ---- Defaults ----

TEST_F(ConfigTest, DefaultsAreThoseOfTheSettingsTable) {
    config_guard guard;
    const config& c = guard.settings();
    const std::string a_second_ago = std::to_string((fixed_now_seconds - 1) * second);
    const std::string invalid = std::to_string(invalid_time());
    struct expectation {
        const char* key;
        std::string expected;
    };
    const std::vector<expectation> defaults = {
        {"ux", "wlx"}, {"account_key", ""}, {"data_key", ""}, {"enterprise_team_key", ""},
        {"enterprise_user_mode", "0"}, {"enterprise_feedback_url", ""}, {"enterprise_flag_for_uninstall", "false"},
        {"focus_session_default_length", std::to_string(1500 * second)}, {"scan_interval", std::to_string(second)},
        {"scan_partial_split_interval", std::to_string(60 * second)}, {"partial_scanning_enabled", "false"},
        {"push_interval", std::to_string(180 * second)}, {"push_initial_interval", std::to_string(180 * second)},
        {"pull_interval", std::to_string(300 * second)}, {"pull_initial_interval", std::to_string(30 * second)},
        {"corporate_network_workaround", "false"}, {"auto_start", "true"}, {"check_updates", "true"},
        {"last_update_check", invalid}, {"last_successful_send", invalid}, {"proxy_server", ""},
        {"proxy_port", ""}, {"proxy_username", ""}, {"proxy_password_hash", ""}, {"proxy_detect_enabled", "true"},
        {"logging_enabled", "true"}, {"logging_schedule_enabled", "false"}, {"logging_scheduled_days", "127"},
        {"logging_scheduled_start_hour", "0"}, {"logging_scheduled_stop_hour", "86400"},
        {"logging_schedule_override_until", a_second_ago}, {"full_urls_enabled", "true"},
        {"window_titles_enabled", "true"}, {"whitelist_enabled", "false"}, {"whitelist", ""},
        {"idle_time_start", "300"}, {"idle_time_away", "300"}, {"idle_activity_max_away", "14400"},
        {"idle_activities", ""}, {"offline_time_enabled", "false"}, {"debug_log_level", "2"},
        {"debug_log_send_enabled", "false"}, {"first_time_running", "true"}, {"paused_until", a_second_ago},
        {"pausing_allowed", "true"}, {"quitting_allowed", "true"}, {"goto_dashboard_allowed", "true"},
        {"focused_time_allowed", "true"}, {"log_idle_enabled", "false"}, {"firefox_level", "1"},
        {"first_grabber_enabled", "true"}, {"backup_log", "false"}, {"ui_sounds_on", "false"},
        {"assistant_always_on_top", "false"}, {"focus_end_notify", "false"}, {"strict_focus", "false"},
        {"strict_focus_upload", "-1"}, {"primary_click_opens_menu", "false"}, {"last_version_launched", ""},
        {"mirrored_accounts", ""},
    };
    for (const auto& d : defaults) {
        bool found = false;
        for (const auto& row : settings_table()) {
            if (row.key != d.key) continue;
            found = true;
            EXPECT_EQ(row.show(c), d.expected) << d.key;
        }
        if (std::string(d.key) == "enterprise_user_mode") {
            found = true;
            EXPECT_EQ(c.get_enterprise_user_mode(), 0);
        }
        EXPECT_TRUE(found) << d.key;
    }
    EXPECT_EQ(c.get_feature_channel(), 0);
    EXPECT_FALSE(c.get_url().empty());
    EXPECT_FALSE(c.get_api_url().empty());
}

TEST_F(ConfigTest, SetDefaultsUndoesEveryChange) {
    config_guard guard;
    config& c = guard.settings();
    std::vector<std::string> fresh;
    for (const auto& row : settings_table()) fresh.push_back(row.show(c));
    c.load(parse(all_samples_json()));
    c.set_enterprise_user_mode(1);
    c.set_defaults();
    for (std::size_t i = 0; i < settings_table().size(); ++i) {
        EXPECT_EQ(settings_table()[i].show(c), fresh[i]) << settings_table()[i].key;
    }
    EXPECT_EQ(c.get_enterprise_user_mode(), 0);
}

// ---- The file form ----

// The file of the defaults, member by member in the order they are written.
DynamicStructure expected_default_file(const config& c) {
    DynamicStructure file;
    const std::string a_second_ago = "2024-Mar-05 14:07:09";
    file.AddMember("ux", "wlx");
    file.AddMember("feature_channel", "stable");
    file.AddMember("account_key", "");
    file.AddMember("data_key", "");
    file.AddMember("focus_session_default_length", "00:25:00");
    file.AddMember("scan_interval", "00:00:01");
    file.AddMember("scan_partial_split_interval", "00:01:00");
    file.AddMember("push_interval", "00:03:00");
    file.AddMember("push_initial_interval", "00:03:00");
    file.AddMember("pull_interval", "00:05:00");
    file.AddMember("pull_initial_interval", "00:00:30");
    file.AddMember("url", c.get_url());
    file.AddMember("api_url", c.get_api_url());
    for (const char* key : {"partial_scanning_enabled", "auto_start", "check_updates", "proxy_detect_enabled",
                            "logging_enabled", "logging_schedule_enabled", "full_urls_enabled",
                            "window_titles_enabled", "whitelist_enabled", "offline_time_enabled",
                            "debug_log_send_enabled", "pausing_allowed", "quitting_allowed", "goto_dashboard_allowed",
                            "focused_time_allowed", "log_idle_enabled", "first_grabber_enabled", "backup_log",
                            "ui_sounds_on", "assistant_always_on_top", "focus_end_notify", "strict_focus",
                            "primary_click_opens_menu"}) {
        const std::string name = key;
        const bool on = name == "auto_start" || name == "check_updates" || name == "proxy_detect_enabled" ||
                        name == "logging_enabled" || name == "full_urls_enabled" || name == "window_titles_enabled" ||
                        name == "pausing_allowed" || name == "quitting_allowed" ||
                        name == "goto_dashboard_allowed" || name == "focused_time_allowed" ||
                        name == "first_grabber_enabled";
        file.AddMember(name, on);
    }
    file.AddMember("logging_scheduled_days", 127);
    file.AddMember("idle_time_start", 300);
    file.AddMember("idle_time_away", 300);
    file.AddMember("idle_activity_max_away", 14400);
    file.AddMember("debug_log_level", 2);
    file.AddMember("firefox_level", 1);
    file.AddMember("strict_focus_upload", -1);
    file.AddMember("last_update_check", "Invalid Time");
    file.AddMember("last_successful_send", "Invalid Time");
    file.AddMember("logging_schedule_override_until", a_second_ago);
    file.AddMember("paused_until", a_second_ago);
    file.AddMember("logging_scheduled_start_hour", "00:00:00");
    file.AddMember("logging_scheduled_stop_hour", "24:00:00");
    file.AddMember("proxy_server", "");
    file.AddMember("proxy_port", "");
    file.AddMember("proxy_username", "");
    file.AddMember("proxy_password_hash", "");
    file.AddMember("last_version_launched", "");
    file.AddMember("first_time_running", false);
    file.AddMember("whitelist", DynamicStructure());
    file.AddMember("mirrored_accounts", DynamicStructure());
    return file;
}

TEST_F(ConfigTest, DefaultsFileHasTheExactForm) {
    config_guard guard;
    guard.settings().save();
    const std::string text = config_guard::read_file(guard.settings_file());

    std::ostringstream expected;
    expected << expected_default_file(guard.settings());
    EXPECT_EQ(text, expected.str());

    // The form itself, whatever the member order: one object, one member a
    // line behind one tab, no blank after a colon, no final line feed.
    ASSERT_GE(text.size(), 4u);
    EXPECT_EQ(text.substr(0, 3), "{\n\t");
    EXPECT_EQ(text.substr(text.size() - 2), "\n}");
    std::istringstream lines(text);
    std::string line;
    std::size_t members = 0;
    while (std::getline(lines, line)) {
        if (line == "{" || line == "}") continue;
        ++members;
        EXPECT_EQ(line.substr(0, 2), "\t\"") << line;
        EXPECT_NE(line[2], '\t') << line;
        EXPECT_TRUE(contains(line, "\":")) << line;
        EXPECT_FALSE(contains(line, "\": ")) << line;
    }
    EXPECT_EQ(members, 57u);

    const nlohmann::json parsed = nlohmann::json::parse(text);
    EXPECT_EQ(parsed.size(), 57u);
    for (const char* absent : {"enterprise_team_key", "enterprise_user_mode", "enterprise_feedback_url",
                               "enterprise_flag_for_uninstall", "corporate_network_workaround", "idle_activities"}) {
        EXPECT_FALSE(parsed.contains(absent)) << absent;
    }
    EXPECT_TRUE(parsed.at("whitelist").is_null());
    EXPECT_TRUE(parsed.at("mirrored_accounts").is_null());
    EXPECT_EQ(parsed.at("strict_focus_upload"), -1);
    EXPECT_EQ(parsed.at("first_time_running"), false);
}

TEST_F(ConfigTest, ConditionalMembersAppearOnlyWhenTheyApply) {
    struct row {
        const char* name;
        const char* settings;
        std::vector<std::string> present;
        std::vector<std::string> absent;
    };
    const std::vector<row> rows = {
        {"no team key: no team members, even with the others set",
         R"({"enterprise_user_mode":1,"enterprise_feedback_url":"f","enterprise_flag_for_uninstall":true})",
         {},
         {"enterprise_team_key", "enterprise_user_mode", "enterprise_feedback_url", "enterprise_flag_for_uninstall"}},
        {"team key: three members, the uninstall flag only when true",
         R"({"enterprise_team_key":"team","enterprise_user_mode":1})",
         {"enterprise_team_key", "enterprise_user_mode", "enterprise_feedback_url"},
         {"enterprise_flag_for_uninstall"}},
        {"team key and uninstall flag",
         R"({"enterprise_team_key":"team","enterprise_flag_for_uninstall":true})",
         {"enterprise_team_key", "enterprise_user_mode", "enterprise_feedback_url", "enterprise_flag_for_uninstall"},
         {}},
        {"corporate workaround only when true", R"({"corporate_network_workaround":true})",
         {"corporate_network_workaround"}, {}},
        {"idle activities are never written", R"({"idle_activities":["a","b"]})", {}, {"idle_activities"}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        config_guard guard;
        guard.settings().load(parse(r.settings));
        guard.settings().save();
        const nlohmann::json parsed = nlohmann::json::parse(config_guard::read_file(guard.settings_file()));
        for (const auto& key : r.present) EXPECT_TRUE(parsed.contains(key)) << key;
        for (const auto& key : r.absent) EXPECT_FALSE(parsed.contains(key)) << key;
    }
}

TEST_F(ConfigTest, TeamMembersAreWrittenWithTheirValues) {
    config_guard guard;
    guard.settings().load(parse(
        R"({"enterprise_team_key":"team","enterprise_user_mode":1,"enterprise_feedback_url":"https://f.example/","enterprise_flag_for_uninstall":true})"));
    guard.settings().save();
    const nlohmann::json parsed = nlohmann::json::parse(config_guard::read_file(guard.settings_file()));
    EXPECT_EQ(parsed.at("enterprise_user_mode"), 1);
    EXPECT_EQ(parsed.at("enterprise_feedback_url"), "https://f.example/");
    EXPECT_EQ(parsed.at("enterprise_flag_for_uninstall"), true);
}

TEST_F(ConfigTest, EverySettingSurvivesSaveAndLoad) {
    config_guard guard;
    guard.settings().load(parse(all_samples_json()));
    guard.settings().set_enterprise_user_mode(1);
    guard.settings().set_feature_channel(2);
    guard.settings().save();

    config& next = guard.restart(config_guard::defaults_only);
    ASSERT_TRUE(next.load_from_disk(guard.settings_file()));
    for (const auto& row : settings_table()) {
        if (row.key == "idle_activities") {
            EXPECT_EQ(row.show(next), "") << "never written, so not read back";
        } else if (row.key == "first_time_running") {
            EXPECT_EQ(row.show(next), "false");
        } else {
            EXPECT_EQ(row.show(next), row.sample_shown) << row.key;
        }
    }
    EXPECT_EQ(next.get_enterprise_user_mode(), 1);
    EXPECT_EQ(next.get_feature_channel(), 2);
}

TEST_F(ConfigTest, EmptyWhitelistIsWrittenAsNullAndReadBackEmpty) {
    config_guard guard;
    guard.settings().set_whitelist({"a"});
    guard.settings().set_whitelist({});
    guard.settings().save();
    EXPECT_TRUE(contains(config_guard::read_file(guard.settings_file()), "\"whitelist\":null"));
    config& next = guard.restart(config_guard::defaults_only);
    ASSERT_TRUE(next.load_from_disk(guard.settings_file()));
    EXPECT_TRUE(next.get_whitelist().empty());
}

TEST_F(ConfigTest, TextsAreRepairedToUtf8BeforeTheyAreWritten) {
    config_guard guard;
    guard.settings().set_ux(std::string("a\xff") + "b");
    guard.settings().set_whitelist({std::string("c\xc3")});
    guard.settings().set_mirrored_accounts({{std::string("m\x80"), "key"}});
    guard.settings().save();
    config& next = guard.restart(config_guard::defaults_only);
    ASSERT_TRUE(next.load_from_disk(guard.settings_file())) << "one bad byte must not make the file unreadable";
    EXPECT_EQ(next.get_ux(), "a\xEF\xBF\xBD" "b");
    EXPECT_EQ(next.get_whitelist(), std::vector<std::string>{"c\xEF\xBF\xBD"});
    ASSERT_EQ(next.get_mirrored_accounts().size(), 1u);
    EXPECT_EQ(next.get_mirrored_accounts()[0].url, "m\xEF\xBF\xBD");
    EXPECT_EQ(next.get_status_error(), 0u);
}

// ---- The kind rules ----

// A value of each JSON kind; the rows skip the one their setting takes.
struct wrong_value {
    const char* json;
    DynamicStructure::Type type;
};
const wrong_value wrong_values[] = {
    {"5", DynamicStructure::IntegerType},       {"5.5", DynamicStructure::FloatType},
    {"true", DynamicStructure::BooleanType},    {"\"text\"", DynamicStructure::StringType},
    {"[\"x\",null]", DynamicStructure::ArrayType}, {"{\"a\":[]}", DynamicStructure::StructureType},
};

DynamicStructure::Type wanted_type(kind type) {
    switch (type) {
        case kind::boolean: return DynamicStructure::BooleanType;
        case kind::integer: return DynamicStructure::IntegerType;
        case kind::list:
        case kind::mirrors: return DynamicStructure::ArrayType;
        default: return DynamicStructure::StringType;
    }
}

TEST_F(ConfigTest, EachSettingTakesItsOwnKindOnly) {
    for (const auto& row : settings_table()) {
        SCOPED_TRACE(row.key);
        config_guard guard;
        config& c = guard.settings();
        const std::string before = row.show(c);
        for (const auto& value : wrong_values) {
            if (value.type == wanted_type(row.type)) continue;
            SCOPED_TRACE(value.json);
            guard.clear_log();
            c.load(parse("{\"" + row.key + "\":" + value.json + "}"));
            EXPECT_EQ(row.show(c), before);
            EXPECT_TRUE(contains(guard.log_text(), "[config:load] ignoring " + row.key + ":"));
        }
        guard.clear_log();
        c.load(parse("{\"" + row.key + "\":null}"));
        EXPECT_EQ(row.show(c), before);
        c.load(parse("{}"));
        EXPECT_EQ(row.show(c), before);
        EXPECT_FALSE(contains(guard.log_text(), row.key)) << "a null or missing member is no fault";

        c.load(parse("{\"" + row.key + "\":" + row.sample_json + "}"));
        EXPECT_EQ(row.show(c), row.sample_shown);
    }
}

TEST_F(ConfigTest, EmptyTextLeavesDurationsTimesAndHoursAloneSilently) {
    for (const auto& row : settings_table()) {
        if (row.type != kind::duration && row.type != kind::time && row.type != kind::hour) continue;
        SCOPED_TRACE(row.key);
        config_guard guard;
        guard.settings().load(parse("{\"" + row.key + "\":" + row.sample_json + "}"));
        guard.clear_log();
        guard.settings().load(parse("{\"" + row.key + "\":\"\"}"));
        EXPECT_EQ(row.show(guard.settings()), row.sample_shown);
        EXPECT_EQ(guard.log_text(), "");
    }
}

TEST_F(ConfigTest, ScanIntervalGivenAsANumberStaysOneSecond) {
    config_guard guard;
    guard.settings().load(parse(R"({"scan_interval":5})"));
    EXPECT_EQ(guard.settings().get_scan_interval(), second);
}

TEST_F(ConfigTest, DurationTextsMustHaveTheDurationForm) {
    struct row {
        const char* text;
        bool taken;
        std::int64_t seconds;
    };
    const row rows[] = {
        {"00:00:05", true, 5}, {"23:59:59", true, 86399}, {"1:2:3", true, 3723},
        {"5", false, 0},       {"00:05", false, 0},      {"ab:cd:ef", false, 0}, {"24:00:00", false, 0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.text);
        config_guard guard;
        guard.settings().load(parse(std::string(R"({"push_interval":")") + r.text + "\"}"));
        const std::string log = guard.log_text();
        if (r.taken) {
            EXPECT_EQ(guard.settings().get_push_interval(), r.seconds * second);
            EXPECT_FALSE(contains(log, "could not parse duration"));
        } else {
            EXPECT_EQ(guard.settings().get_push_interval(), 180 * second);
            EXPECT_TRUE(contains(log, std::string("[config:extract_ptime] could not parse duration: ") + r.text));
        }
    }
}

TEST_F(ConfigTest, InvalidTimeTextKeepsTheUnsetTimeAndIsLogged) {
    config_guard guard;
    guard.settings().load(parse(R"({"last_update_check":"Invalid Time"})"));
    EXPECT_EQ(guard.settings().get_last_update_check(), invalid_time());
    EXPECT_TRUE(contains(guard.log_text(), "[config:extract_ptime] could not parse ptime: Invalid Time"));
}

// A time before the calendar's range stays unset through a save and the
// next start, instead of drifting.
TEST_F(ConfigTest, TimeBeforeTheSupportedRangeIsUnsetAndStaysSoAcrossRestarts) {
    time_zone_guard utc("UTC0");
    config_guard guard;
    guard.settings().set_last_update_check(5 * second);
    guard.settings().load(parse(R"({"last_update_check":"1013-Dec-21 22:19:39"})"));
    EXPECT_EQ(guard.settings().get_last_update_check(), invalid_time());
    guard.settings().save();
    for (int start = 0; start < 2; ++start) {
        config& next = guard.restart();
        EXPECT_EQ(next.get_last_update_check(), invalid_time()) << start;
        next.save();
    }
}

TEST_F(ConfigTest, TimeTextsAreReadAsLocalTime) {
    time_zone_guard eastern("EST5EDT");
    config_guard guard;
    guard.settings().load(parse(R"({"last_successful_send":"2024-Jan-15 09:30:00","paused_until":"2024-Xyz-15 09:30:00"})"));
    EXPECT_EQ(guard.settings().get_last_successful_send(), 1705329000LL * second);  // 14:30 UTC
    EXPECT_EQ(guard.settings().get_paused_until(), (fixed_now_seconds - 1) * second);
    EXPECT_TRUE(contains(guard.log_text(), "could not parse ptime: 2024-Xyz-15 09:30:00"));
}

TEST_F(ConfigTest, ScheduleHoursAcceptUpToTwentyFourHours) {
    struct row {
        const char* text;
        bool taken;
        std::int32_t seconds;
    };
    const row rows[] = {
        {"24:00:00", true, 86400}, {"8:5:0", true, 29100},   {"00:00:00", true, 0},
        {"07:59:59", true, 28799}, {" 9:00:00", true, 32400}, {"10:00:00 and more", true, 36000},
        {"24:00:01", false, 0},    {"7:60:00", false, 0},     {"-1:00:00", false, 0},
        {"7:00:60", false, 0},     {"7:-1:00", false, 0},     {"08:00", false, 0},
        {"8", false, 0},           {"a:b:c", false, 0},       {"8 :00:00", false, 0},
        {"99999999999:00:00", false, 0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.text);
        config_guard guard;
        guard.settings().load(parse(std::string(R"({"logging_scheduled_stop_hour":")") + r.text + "\"}"));
        const std::string log = guard.log_text();
        if (r.taken) {
            EXPECT_EQ(guard.settings().get_logging_scheduled_stop_hour(), r.seconds);
            EXPECT_FALSE(contains(log, "extract_schedule_hour"));
        } else {
            EXPECT_EQ(guard.settings().get_logging_scheduled_stop_hour(), 86400);
            EXPECT_TRUE(contains(log, std::string("[config:extract_schedule_hour] could not parse "
                                                  "logging_scheduled_stop_hour: ") + r.text));
        }
    }
}

TEST_F(ConfigTest, ScheduleHoursAreWrittenWithTwoDigitsEach) {
    config_guard guard;
    guard.settings().set_logging_scheduled_start_hour(29100);
    guard.settings().set_logging_scheduled_stop_hour(86400);
    guard.settings().save();
    const std::string text = config_guard::read_file(guard.settings_file());
    EXPECT_TRUE(contains(text, "\"logging_scheduled_start_hour\":\"08:05:00\""));
    EXPECT_TRUE(contains(text, "\"logging_scheduled_stop_hour\":\"24:00:00\""));
}

TEST_F(ConfigTest, EnterpriseUserModeTakesOnlyZeroAndOne) {
    struct row {
        const char* json;
        std::int32_t expected;
        bool out_of_range_logged;
    };
    const row rows[] = {
        {"1", 1, false}, {"0", 0, false}, {"2", 0, true}, {"-1", 0, false}, {"-2", 0, true}, {"\"1\"", 0, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.json);
        config_guard guard;
        guard.settings().load(parse(std::string(R"({"enterprise_user_mode":)") + r.json + "}"));
        EXPECT_EQ(guard.settings().get_enterprise_user_mode(), r.expected);
        EXPECT_EQ(contains(guard.log_text(), "[config:load] enterprise_mode out of range."), r.out_of_range_logged);
    }
}

TEST_F(ConfigTest, FeatureChannelFollowsTheAccountKey) {
    struct row {
        const char* name;
        const char* held_key;
        const char* settings;
        std::int32_t expected;
    };
    const row rows[] = {
        {"first key: the channel is read", "", R"({"account_key":"A","feature_channel":"beta"})", 1},
        {"same key: the channel is read", "A", R"({"account_key":"A","feature_channel":"alpha"})", 2},
        {"another key: stable whatever the file says", "A", R"({"account_key":"B","feature_channel":"beta"})", 0},
        {"key kept (no member): the channel is read", "A", R"({"feature_channel":"beta"})", 1},
        {"no key: stable", "", R"({"feature_channel":"beta"})", 0},
        {"key emptied: stable", "A", R"({"account_key":"","feature_channel":"beta"})", 0},
        {"channel of another kind: unchanged", "A", R"({"account_key":"A","feature_channel":1})", 2},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        config_guard guard;
        config& c = guard.settings();
        if (*r.held_key) c.load(parse(std::string(R"({"account_key":")") + r.held_key + "\"}"));
        c.set_feature_channel(2);
        c.load(parse(r.settings));
        EXPECT_EQ(c.get_feature_channel(), r.expected);
    }
}

TEST_F(ConfigTest, FeatureChannelTexts) {
    config_guard guard;
    EXPECT_EQ(config::feature_channel_from_string("stable"), 0);
    EXPECT_EQ(config::feature_channel_from_string("beta"), 1);
    EXPECT_EQ(config::feature_channel_from_string("alpha"), 2);
    EXPECT_EQ(guard.log_text(), "");
    guard.settings().set_debug_log_level(0x4);
    EXPECT_EQ(config::feature_channel_from_string("Beta"), 0);
    EXPECT_TRUE(contains(guard.log_text(), ":4:[config:feature_channel_from_string] unknown channel, using stable: Beta"));
    EXPECT_EQ(config::feature_channel_to_string(0), "stable");
    EXPECT_EQ(config::feature_channel_to_string(1), "beta");
    EXPECT_EQ(config::feature_channel_to_string(2), "alpha");
    EXPECT_EQ(config::feature_channel_to_string(3), "stable");
    EXPECT_EQ(config::feature_channel_to_string(-1), "stable");
}

TEST_F(ConfigTest, ListElementsBecomeTextsAndContainersAreSkipped) {
    config_guard guard;
    guard.settings().load(parse(R"({"whitelist":["a",7,true,false,1.5,["nested"],{"o":1},null,"b"]})"));
    EXPECT_EQ(guard.settings().get_whitelist(), (std::vector<std::string>{"a", "7", "true", "false", "1.5", "b"}));
    EXPECT_EQ(count_of(guard.log_text(), "[config:load] whitelist: skipped an element"), 2u);

    guard.settings().load(parse(R"({"idle_activities":["x"],"whitelist":"a"})"));
    EXPECT_EQ(guard.settings().get_idle_activities(), std::vector<std::string>{"x"});
    EXPECT_EQ(guard.settings().get_whitelist().size(), 6u) << "not an array: unchanged";
    guard.settings().load(parse(R"({"whitelist":[]})"));
    EXPECT_TRUE(guard.settings().get_whitelist().empty());
}

TEST_F(ConfigTest, MirroredAccountsComeFromObjectsOnly) {
    config_guard guard;
    guard.settings().load(parse(R"({"mirrored_accounts":[
        {"url":"one.example","account_key":"k1"},
        "not an object", 5, ["x"],
        {"url":"two.example"},
        {"account_key":"k3","extra":true},
        {"url":["x"],"account_key":{"a":1}},
        {"url":42,"account_key":"k5"}]})"));
    const auto accounts = guard.settings().get_mirrored_accounts();
    const std::vector<mirrored_account> expected = {
        {"one.example", "k1"}, {"two.example", ""}, {"", "k3"}, {"", ""}, {"42", "k5"}};
    EXPECT_EQ(accounts, expected);
    EXPECT_EQ(count_of(guard.log_text(), "[config:load] mirrored_accounts: skipped an element"), 3u);

    guard.settings().load(parse(R"({"mirrored_accounts":null})"));
    EXPECT_EQ(guard.settings().get_mirrored_accounts(), expected);
    guard.settings().save();
    config& next = guard.restart(config_guard::defaults_only);
    ASSERT_TRUE(next.load_from_disk(guard.settings_file()));
    EXPECT_EQ(next.get_mirrored_accounts(), expected);
}

TEST_F(ConfigTest, LoadIgnoresAnythingButAStructure) {
    config_guard guard;
    for (const char* json : {"[{\"ux\":\"x\"}]", "\"ux\"", "5", "null", "true"}) {
        guard.settings().load(parse(json));
        EXPECT_EQ(guard.settings().get_ux(), "wlx") << json;
    }
}

// ---- Reading a settings file ----

TEST_F(ConfigTest, MissingFileWritesTheCurrentSettings) {
    config_guard guard;
    guard.settings().set_ux("current");
    EXPECT_FALSE(guard.settings().load_from_disk(guard.data_folder() + "/elsewhere.json"));
    EXPECT_EQ(guard.settings().get_ux(), "current");
    EXPECT_TRUE(contains(config_guard::read_file(guard.settings_file()), "\"ux\":\"current\""))
        << "wendlowd.json is written whatever path was asked for";
    EXPECT_TRUE(contains(guard.log_text(),
                         ":2:[config:load_from_disk] Unable to open configuration file for reading - using defaults"));
}

TEST_F(ConfigTest, UnparsableFileResetsEverythingAndIsKept) {
    const std::string saved_form = [] {
        config_guard guard;
        guard.settings().set_ux("cut");
        guard.settings().save();
        return config_guard::read_file(guard.settings_file());
    }();
    struct row {
        const char* name;
        std::string bytes;
    };
    const std::vector<row> rows = {
        {"not JSON", "this is not a settings file"},
        {"cut off", saved_form.substr(0, saved_form.size() / 2)},
        {"empty", ""},
        {"invalid UTF-8 in a text", "{\"ux\":\"a\xff\"}"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        config_guard guard;
        config& c = guard.settings();
        c.set_ux("before");
        c.set_scan_interval(7 * second);
        config_guard::write_file(guard.settings_file(), r.bytes);

        EXPECT_FALSE(c.load_from_disk(guard.settings_file()));
        EXPECT_EQ(c.get_ux(), "wlx");
        EXPECT_EQ(c.get_scan_interval(), second);
        EXPECT_EQ(c.get_status_text(), get_string("status_message_corrupt_config"));
        EXPECT_EQ(c.get_status_error(), 1u);
        const std::string log = guard.log_text();
        EXPECT_TRUE(contains(log, ":18:[config:load_from_json_on_disk] Caught std::exception loading config: "));
        EXPECT_TRUE(contains(log, ":2:[config:load_from_json_on_disk] Error reading configuration file - resetting "
                                  "to default configuration"));
        EXPECT_EQ(config_guard::read_file(guard.settings_file() + ".corrupt"), r.bytes);
        EXPECT_FALSE(config_guard::exists(guard.settings_file())) << "not rewritten by the failed load";
    }
}

TEST_F(ConfigTest, ParserMessagesDoNotCarryCredentialsIntoTheLog) {
    config_guard guard;
    config_guard::write_file(guard.settings_file(), "{\"ux\":\"wlx\",\"account_key\":\"plain-secret-1234");
    EXPECT_FALSE(guard.settings().load_from_disk(guard.settings_file()));
    const std::string log = guard.log_text();
    EXPECT_TRUE(contains(log, "Caught std::exception loading config: "));
    EXPECT_FALSE(contains(log, "plain-secret-1234"));
}

TEST_F(ConfigTest, OnlyTheFirstValueOfTheFileIsRead) {
    config_guard guard;
    config_guard::write_file(guard.settings_file(), "{\"ux\":\"first\"} {\"ux\":\"second\"} and garbage");
    EXPECT_TRUE(guard.settings().load_from_disk(guard.settings_file()));
    EXPECT_EQ(guard.settings().get_ux(), "first");
}

TEST_F(ConfigTest, FileHoldingAnotherJsonValueChangesNothing) {
    for (const char* json : {"[1,2]", "\"text\"", "null", "42"}) {
        SCOPED_TRACE(json);
        config_guard guard;
        guard.settings().set_ux("kept");
        config_guard::write_file(guard.settings_file(), json);
        EXPECT_TRUE(guard.settings().load_from_disk(guard.settings_file()));
        EXPECT_EQ(guard.settings().get_ux(), "kept");
        EXPECT_EQ(guard.settings().get_status_error(), 0u);
    }
}

TEST_F(ConfigTest, SettingsFileThatCannotBeOpenedIsLeftAlone) {
    config_guard guard;
    // Something that exists but opens as no file.
    std::filesystem::create_directory(std::filesystem::u8path(guard.settings_file()));
    EXPECT_FALSE(guard.settings().load_from_disk(guard.settings_file()));
    EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::u8path(guard.settings_file())));
    EXPECT_FALSE(config_guard::exists(guard.settings_file() + ".tmp"));
    EXPECT_TRUE(contains(guard.log_text(), "Unable to open configuration file for reading - using defaults"));
}

// ---- Start-up ----

TEST_F(ConfigTest, FirstRunWithoutFilesWritesTheDefaults) {
    config_guard guard(config_guard::read_settings_files);
    const config& c = guard.settings();
    EXPECT_EQ(c.get_ux(), "wlx");
    EXPECT_TRUE(c.get_first_time_running()) << "still true in memory; the file says false";
    EXPECT_EQ(c.get_status_error(), 0u);
    const nlohmann::json file = nlohmann::json::parse(config_guard::read_file(guard.settings_file()));
    EXPECT_EQ(file.at("first_time_running"), false);
    EXPECT_EQ(file.at("ux"), "wlx");
    EXPECT_EQ(count_of(guard.log_text(), "[config:load_from_disk] Unable to open configuration file for reading"), 2u);
}

TEST_F(ConfigTest, FirstRunFileOverridesTheSettingsFileOnce) {
    config_guard guard;
    config_guard::write_file(guard.settings_file(), R"({"ux":"from settings","first_time_running":true,"idle_time_start":60})");
    config_guard::write_file(guard.first_run_file(), R"({"ux":"from first run","url":"first.example"})");
    config& first = guard.restart(config_guard::read_settings_files);
    EXPECT_EQ(first.get_ux(), "from first run");
    EXPECT_EQ(first.get_url(), "first.example");
    EXPECT_EQ(first.get_idle_time_start(), 60);
    first.save();

    config_guard::write_file(guard.first_run_file(), R"({"ux":"changed first run"})");
    config& second = guard.restart(config_guard::read_settings_files);
    EXPECT_EQ(second.get_ux(), "from first run") << "after a save the first-run file is not read again";
    EXPECT_FALSE(second.get_first_time_running());
}

TEST_F(ConfigTest, CorruptSettingsFileAtStartIsKeptAndReplacedByDefaults) {
    config_guard guard;
    config_guard::write_file(guard.settings_file(), "{\"ux\":");
    config& c = guard.restart(config_guard::read_settings_files);
    EXPECT_EQ(c.get_ux(), "wlx");
    EXPECT_EQ(c.get_status_text(), get_string("status_message_corrupt_config"));
    EXPECT_EQ(c.get_status_error(), 1u);
    EXPECT_EQ(config_guard::read_file(guard.settings_file() + ".corrupt"), "{\"ux\":");
    const nlohmann::json file = nlohmann::json::parse(config_guard::read_file(guard.settings_file()));
    EXPECT_EQ(file.at("ux"), "wlx");
}

TEST_F(ConfigTest, UnopenableSettingsFileAtStartIsNotOverwritten) {
    config_guard guard;
    std::filesystem::create_directory(std::filesystem::u8path(guard.settings_file()));
    guard.restart(config_guard::read_settings_files);
    EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::u8path(guard.settings_file())));
    EXPECT_FALSE(config_guard::exists(guard.settings_file() + ".tmp"));
}

// A settings file that is there but refuses to be opened: a link to itself
// on Linux (no open can follow it, whoever runs the test), a file opened by
// another program that lets others rename it but not read it on Windows.
// Neither the start-up nor a later load may put defaults in its place.
TEST_F(ConfigTest, SettingsFileThatCannotBeOpenedIsNotReplaced) {
    config_guard guard;
    const std::filesystem::path file = std::filesystem::u8path(guard.settings_file());
#if defined(_WIN32)
    config_guard::write_file(guard.settings_file(), R"({"ux":"the user's"})");
    HANDLE held = CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, held);
#else
    std::filesystem::create_symlink(file.filename(), file);
#endif
    guard.restart(config_guard::read_settings_files);
    guard.settings().set_ux("changed");
    EXPECT_FALSE(guard.settings().load_from_disk(guard.settings_file()));
#if defined(_WIN32)
    CloseHandle(held);
    EXPECT_EQ(config_guard::read_file(guard.settings_file()), R"({"ux":"the user's"})");
#else
    EXPECT_TRUE(std::filesystem::is_symlink(std::filesystem::symlink_status(file)));
#endif
    EXPECT_FALSE(config_guard::exists(guard.settings_file() + ".tmp"));
    EXPECT_TRUE(contains(guard.log_text(), "The configuration file exists but cannot be read; it is left as it is"));
}

TEST_F(ConfigTest, LinesLoggedWhileReadingAtStartUseTheDefaultLevel) {
    config_guard guard;
    // The settings file raises the level to warnings; the first-run file then
    // holds a warning (an unknown channel), which is still read at the default.
    config_guard::write_file(guard.settings_file(),
                             R"({"debug_log_level":6,"first_time_running":true,"account_key":"A"})");
    config_guard::write_file(guard.first_run_file(), R"({"account_key":"A","feature_channel":"gamma"})");
    guard.clear_log();
    config& c = guard.restart(config_guard::read_settings_files);
    EXPECT_EQ(c.get_debug_log_level(), 6);
    EXPECT_FALSE(contains(guard.log_text(), "unknown channel"));
    EXPECT_EQ(debug_log::level(), 6u) << "the file's level applies once the object is read";
    config::feature_channel_from_string("gamma");
    EXPECT_TRUE(contains(guard.log_text(), "unknown channel, using stable: gamma"));
}

TEST_F(ConfigTest, InstanceIsTheInstalledTestObject) {
    config_guard guard;
    EXPECT_EQ(&config::instance(), &guard.settings());
    guard.settings().set_debug_log_level(0x10);
    EXPECT_EQ(debug_log::level(), 0x10u);
}

// ---- Saving ----

TEST_F(ConfigTest, SaveLeavesNoTemporaryFileBehind) {
    config_guard guard;
    guard.settings().save();
    guard.settings().set_ux("again");
    guard.settings().save();
    EXPECT_TRUE(config_guard::exists(guard.settings_file()));
    EXPECT_FALSE(config_guard::exists(guard.settings_file() + ".tmp"));
    EXPECT_TRUE(contains(config_guard::read_file(guard.settings_file()), "\"ux\":\"again\""));
}

// The settings file is synced before it is renamed into place and the
// rename is made durable, as the activity files are: a power cut leaves the
// old file or the new one, never an empty one.
TEST_F(ConfigTest, SaveWritesASyncedFileAndMovesItInDurably) {
    config_guard guard;
    installed<fake_new_files> files;
    guard.settings().set_ux("synced");
    guard.settings().save();
    const std::string target = guard.settings_file();
    EXPECT_EQ(files.calls(), (std::vector<std::string>{"create " + target + ".tmp",
                                                       "replace " + target + ".tmp " + target}));
    EXPECT_TRUE(contains(config_guard::read_file(target), "\"ux\":\"synced\""));
}

TEST_F(ConfigTest, TemporaryFileThatACrashLeftDoesNotBlockTheNextSave) {
    config_guard guard;
    config_guard::write_file(guard.settings_file() + ".tmp", "{\"ux\":\"half");
    guard.settings().set_ux("after crash");
    guard.settings().save();
    EXPECT_TRUE(contains(config_guard::read_file(guard.settings_file()), "\"ux\":\"after crash\""));
    EXPECT_FALSE(config_guard::exists(guard.settings_file() + ".tmp"));
}

TEST_F(ConfigTest, FailedSaveKeepsTheOldFileAndIsLogged) {
    config_guard guard;
    guard.settings().set_ux("old");
    guard.settings().save();
    const std::string old_file = config_guard::read_file(guard.settings_file());
    std::filesystem::create_directory(std::filesystem::u8path(guard.settings_file() + ".tmp"));
    guard.clear_log();

    guard.settings().set_ux("new");
    guard.settings().save();
    EXPECT_EQ(config_guard::read_file(guard.settings_file()), old_file);
    EXPECT_TRUE(contains(guard.log_text(), ":2:[config:save] Unable to open configuration file for writing"));
    EXPECT_EQ(guard.settings().get_ux(), "new");
}

TEST_F(ConfigTest, ASaveTheDiskRefusesKeepsTheOldFileWholeAndLeavesNoTemporaryOne) {
    config_guard guard;
    installed<fake_new_files> files;
    guard.settings().set_ux("old");
    guard.settings().save();
    const std::string old_file = config_guard::read_file(guard.settings_file());
    guard.clear_log();

    files.refuse_replaces(std::make_error_code(std::errc::no_space_on_device));
    guard.settings().set_ux("new");
    guard.settings().save();
    EXPECT_EQ(config_guard::read_file(guard.settings_file()), old_file);
    EXPECT_FALSE(config_guard::exists(guard.settings_file() + ".tmp"));
    EXPECT_TRUE(contains(guard.log_text(), ":2:[config:save] Unable to replace configuration file: "));

    files.refuse_replaces(std::error_code());
    files.refuse_creates(std::make_error_code(std::errc::read_only_file_system));
    guard.settings().set_ux("newer");
    guard.settings().save();
    EXPECT_EQ(config_guard::read_file(guard.settings_file()), old_file);
    EXPECT_TRUE(contains(guard.log_text(), ":2:[config:save] Unable to open configuration file for writing"));

    // Once the disk takes it again, the whole object is saved.
    files.refuse_creates(std::error_code());
    guard.settings().save();
    EXPECT_TRUE(contains(config_guard::read_file(guard.settings_file()), "\"ux\":\"newer\""));
}

TEST_F(ConfigTest, NothingIsSavedWhenACredentialCannotBeProtected) {
    config_guard guard;
    guard.settings().set_ux("old");
    guard.settings().save();
    const std::string old_file = config_guard::read_file(guard.settings_file());
    guard.clear_log();

    tests::installed<tests::fake_data_protection> protection;
    protection.set_failing(true);
    guard.settings().set_ux("new");
    guard.settings().set_data_key("data-secret-7");
    guard.settings().save();
    EXPECT_GE(protection.protect_calls(), 1);
    EXPECT_EQ(config_guard::read_file(guard.settings_file()), old_file);
    EXPECT_FALSE(config_guard::exists(guard.settings_file() + ".tmp"));
    EXPECT_TRUE(contains(guard.log_text(), "[config:save] Unable to protect the credentials - configuration not saved"));
    EXPECT_FALSE(contains(guard.log_text(), "data-secret-7"));

    // Once protecting works again, the next save writes everything.
    protection.set_failing(false);
    guard.settings().save();
    const std::string text = config_guard::read_file(guard.settings_file());
    EXPECT_TRUE(contains(text, "\"new\""));
    EXPECT_FALSE(contains(text, "data-secret-7"));
}

TEST_F(ConfigTest, ConcurrentChangesAndSavesAlwaysLeaveAWholeFile) {
    config_guard guard;
    config& c = guard.settings();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&c, t] {
            for (int i = 0; i < 25; ++i) {
                c.set_proxy_server("proxy-" + std::to_string(t) + "-" + std::to_string(i));
                c.set_whitelist({"w" + std::to_string(t), std::to_string(i)});
                c.set_idle_time_start(i);
                c.save();
                (void)c.get_proxy_server();
                (void)c.get_browser_support();
            }
        });
    }
    for (auto& thread : threads) thread.join();
    config& next = guard.restart(config_guard::defaults_only);
    EXPECT_TRUE(next.load_from_disk(guard.settings_file()));
    EXPECT_EQ(next.get_proxy_server().rfind("proxy-", 0), 0u);
    EXPECT_EQ(next.get_idle_time_start(), 24);
    EXPECT_FALSE(config_guard::exists(guard.settings_file() + ".tmp"));
}

// ---- Credentials ----

TEST_F(ConfigTest, CredentialsAreNeverWrittenInPlainText) {
    config_guard guard;
    guard.settings().load(parse(R"({"account_key":"acct-0001","data_key":"data-0002","enterprise_team_key":"team-0003",
        "proxy_password_hash":"proxy-0004","mirrored_accounts":[{"url":"m.example","account_key":"mirror-0005"}]})"));
    guard.settings().save();
    const std::string text = config_guard::read_file(guard.settings_file());
    for (const char* secret : {"acct-0001", "data-0002", "team-0003", "proxy-0004", "mirror-0005"}) {
        EXPECT_FALSE(contains(text, secret)) << secret;
    }
    const nlohmann::json file = nlohmann::json::parse(text);
    const std::string sealed = file.at("account_key");
    EXPECT_NE(sealed, "");
    EXPECT_EQ(file.at("mirrored_accounts").at(0).at("url"), "m.example");

    config& next = guard.restart(config_guard::read_settings_files);
    EXPECT_EQ(next.get_account_key(), "acct-0001");
    EXPECT_EQ(next.get_data_key(), "data-0002");
    EXPECT_EQ(next.get_enterprise_team_key(), "team-0003");
    EXPECT_EQ(next.get_proxy_password_hash(), "proxy-0004");
    EXPECT_EQ(next.get_mirrored_accounts(), (std::vector<mirrored_account>{{"m.example", "mirror-0005"}}));
}

TEST_F(ConfigTest, OlderPlainFileIsReadAndProtectedAtTheNextSave) {
    config_guard guard;
    config_guard::write_file(guard.settings_file(),
                             R"({"account_key":"plain-key","data_key":"plain-data","feature_channel":"beta"})");
    config& c = guard.restart(config_guard::read_settings_files);
    EXPECT_EQ(c.get_account_key(), "plain-key");
    EXPECT_EQ(c.get_data_key(), "plain-data");
    EXPECT_EQ(c.get_feature_channel(), 1);
    c.save();
    const std::string text = config_guard::read_file(guard.settings_file());
    EXPECT_FALSE(contains(text, "plain-key"));
    EXPECT_FALSE(contains(text, "plain-data"));

    config& next = guard.restart(config_guard::read_settings_files);
    EXPECT_EQ(next.get_account_key(), "plain-key");
    EXPECT_EQ(next.get_data_key(), "plain-data");
    EXPECT_EQ(next.get_feature_channel(), 1);
}

TEST_F(ConfigTest, ProtectedValueThatDoesNotTurnBackReadsAsEmpty) {
    config_guard guard;
    guard.settings().load(parse(R"({"account_key":"acct-0001","data_key":"data-0002"})"));
    guard.settings().save();
    nlohmann::json file = nlohmann::json::parse(config_guard::read_file(guard.settings_file()));
    std::string sealed = file.at("account_key");
    const std::size_t colon = sealed.find(':');
    ASSERT_NE(colon, std::string::npos) << "a protected value carries its prefix";
    const std::string prefix = sealed.substr(0, colon + 1);
    // A changed character near the end (the check part of both forms) and a
    // value cut short by one base64 group.
    std::string tampered = sealed;
    const std::size_t at = tampered.size() - 6;
    tampered[at] = tampered[at] == 'A' ? 'B' : 'A';
    const std::string cut = sealed.substr(0, sealed.size() - 4);

    const std::vector<std::string> broken = {tampered, cut, prefix, prefix + "not base64!", prefix + "QUJD"};
    for (const auto& value : broken) {
        SCOPED_TRACE(value);
        file["account_key"] = value;
        config_guard::write_file(guard.settings_file(), file.dump());
        guard.clear_log();
        config& next = guard.restart(config_guard::read_settings_files);
        EXPECT_EQ(next.get_account_key(), "");
        EXPECT_EQ(next.get_data_key(), "data-0002");
        const std::string log = guard.log_text();
        EXPECT_TRUE(contains(log, "[config:load] could not unprotect account_key"));
        if (value.size() > prefix.size()) {
            EXPECT_FALSE(contains(log, value.substr(prefix.size()))) << "the value itself is not logged";
        }
    }
}

TEST_F(ConfigTest, ProtectedValuesDoNotTurnBackUnderAnotherKey) {
#if defined(_WIN32)
    GTEST_SKIP() << "the Windows form is tied to the user by the system (not under wine)";
#else
    std::string copied;
    {
        config_guard guard;
        guard.settings().load(parse(R"({"account_key":"acct-0001"})"));
        guard.settings().save();
        copied = config_guard::read_file(guard.settings_file());
    }
    config_guard elsewhere;
    config_guard::write_file(elsewhere.settings_file(), copied);
    config& c = elsewhere.restart(config_guard::read_settings_files);
    EXPECT_EQ(c.get_account_key(), "");
    EXPECT_TRUE(contains(elsewhere.log_text(), "could not unprotect account_key"));
#endif
}

TEST_F(ConfigTest, ASealedCredentialThatDoesNotTurnBackIsKeptUntilTheUserSignsInOrOut) {
    config_guard guard;
    guard.settings().load(parse(R"({"account_key":"acct-0001","data_key":"data-0002"})"));
    guard.settings().save();
    nlohmann::json file = nlohmann::json::parse(config_guard::read_file(guard.settings_file()));
    // Sealed under a key that is not this machine's: it reads as empty.
    const std::string sealed = std::string(file.at("data_key")).substr(0, 13) + "QUJDREVGR0hJSktMTU5PUFFSU1RVVldY";
    file["data_key"] = sealed;
    config_guard::write_file(guard.settings_file(), file.dump());
    config& next = guard.restart(config_guard::read_settings_files);
    ASSERT_EQ(next.get_data_key(), "");

    // Ordinary saves (a setting changed, the sign-in check) write it back as it was.
    next.set_computer_name("DESKTOP-8");
    next.save();
    EXPECT_EQ(nlohmann::json::parse(config_guard::read_file(guard.settings_file())).at("data_key"), sealed);
    config& again = guard.restart(config_guard::read_settings_files);
    EXPECT_EQ(again.get_data_key(), "");
    again.save();
    EXPECT_EQ(nlohmann::json::parse(config_guard::read_file(guard.settings_file())).at("data_key"), sealed);

    // Signing in gives a new key, which replaces it.
    again.set_data_key("data-0003");
    again.save();
    EXPECT_EQ(guard.restart(config_guard::read_settings_files).get_data_key(), "data-0003");

    // Signing out empties it for good.
    file["data_key"] = sealed;
    config_guard::write_file(guard.settings_file(), file.dump());
    config& last = guard.restart(config_guard::read_settings_files);
    last.set_data_key(std::string());
    last.save();
    EXPECT_EQ(nlohmann::json::parse(config_guard::read_file(guard.settings_file())).at("data_key"), "");
}

// ---- Browser-support table and status line ----

TEST_F(ConfigTest, DefaultsHoldTheBuiltInBrowserSupportTable) {
    config_guard guard;
    config& c = guard.settings();
    const DynamicStructure table = c.get_browser_support();
    ASSERT_TRUE(table.IsStructure());
    EXPECT_EQ(table.Size(), 12u);
    EXPECT_EQ(table.FindMember("chrome").FindMember("paths").GetElement(1).FindMember("tree_depth").AsInteger(), 5);
    EXPECT_TRUE(c.browser_support_changed());
    c.clear_browser_support_changed();
    EXPECT_FALSE(c.browser_support_changed());

    c.set_browser_support(parse(R"({"chrome":{"paths":[]}})"));
    EXPECT_TRUE(c.browser_support_changed());
    EXPECT_EQ(c.get_browser_support().Size(), 1u);
    c.clear_browser_support_changed();

    c.load(parse(R"({"ux":"x"})"));
    EXPECT_FALSE(c.browser_support_changed()) << "loading settings leaves the table alone";

    c.load_builtin_browser_support();
    EXPECT_TRUE(c.browser_support_changed());
    EXPECT_EQ(c.get_browser_support().Size(), 12u);
}

TEST_F(ConfigTest, StatusLineTextAndErrorFlagGoTogether) {
    config_guard guard;
    config& c = guard.settings();
    c.set_status("broken", true);
    EXPECT_EQ(c.get_status_text(), "broken");
    EXPECT_EQ(c.get_status_error(), 1u);
    c.set_status("fine", false);
    EXPECT_EQ(c.get_status_text(), "fine");
    EXPECT_EQ(c.get_status_error(), 0u);
    c.set_defaults();
    EXPECT_EQ(c.get_status_text(), "fine") << "the status line is no setting";
}

}  // namespace
}  // namespace wl
