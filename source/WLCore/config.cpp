#include "WLCore/config.h"

#include <cstdio>
#include <exception>
#include <ios>
#include <sstream>
#include <system_error>
#include <utility>
#include <variant>

#include <nlohmann/json.hpp>

#include "WLCore/base64.h"
#include "WLCore/browser_support_builtin.h"
#include "WLCore/debug_log.h"
#include "WLCore/filesystem.h"
#include "WLCore/folders.h"
#include "WLCore/strings.h"
#include "WLCore/wl_error.h"
#include "WLCore/wl_utf8.h"
#include "platform/calendar.h"
#include "platform/data_protection.h"
#include "platform/new_files.h"

// The service's hosts WENDLOW_WEB_HOST and WENDLOW_API_HOST are build
// settings (WLCore/CMakeLists.txt).

namespace wl {

namespace {

constexpr std::uint32_t default_debug_log_level = log_mask::error;
constexpr std::int32_t seconds_per_day = 86400;

// Marks a credential in its protected form. Any other text is an older
// plain value.
const std::string protected_prefix = "wlprotected1:";

const char* const settings_file_name = "/wendlowd.json";
const char* const first_run_file_name = "/base_config.json";
const char* const corrupt_suffix = ".corrupt";
const char* const temporary_suffix = ".tmp";

std::atomic<config*> process_instance{nullptr};
std::atomic<config*> test_instance{nullptr};

config* current_instance() {
    config* object = test_instance.load(std::memory_order_acquire);
    return object ? object : process_instance.load(std::memory_order_acquire);
}

// Owns the process's object, released at exit; the log stops asking it
// first.
struct process_object {
    std::unique_ptr<config> object;
    ~process_object() {
        process_instance.store(nullptr);
        if (!test_instance.load()) debug_log::set_level_reader(nullptr);
    }
};

void log(const std::string& text, std::uint32_t mask) { debug_log::write(text, mask); }

const char* kind_name(DynamicStructure::Type kind) {
    switch (kind) {
        case DynamicStructure::IntegerType: return "an integer";
        case DynamicStructure::FloatType: return "a number";
        case DynamicStructure::BooleanType: return "a boolean";
        case DynamicStructure::StringType: return "a string";
        case DynamicStructure::ArrayType: return "an array";
        case DynamicStructure::StructureType: return "an object";
        default: return "null";
    }
}

// The kind rules: a member of another kind than the setting's keeps the
// setting as it is. A missing or null member says nothing; any other kind is
// worth a line, since it means the file or the service sent something odd.
bool has_kind(const std::string& key, const DynamicStructure& member, DynamicStructure::Type wanted) {
    if (member.GetType() == wanted) return true;
    if (!member.IsNil()) {
        log("[config:load] ignoring " + key + ": expected " + kind_name(wanted) + ", found " +
                kind_name(member.GetType()),
            log_mask::error);
    }
    return false;
}

// A scalar as text; containers have no text form and give an empty text.
std::string text_of(const std::string& what, const DynamicStructure& value) {
    switch (value.GetType()) {
        case DynamicStructure::StringType:
        case DynamicStructure::IntegerType:
        case DynamicStructure::FloatType:
        case DynamicStructure::BooleanType: return value.AsString();
        case DynamicStructure::NilType: return std::string();
        default:
            log("[config:load] " + what + " is " + kind_name(value.GetType()) + ", taken as empty", log_mask::error);
            return std::string();
    }
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// One "%d" of sscanf: blanks, an optional sign, decimal digits. Saturates
// instead of overflowing; the range checks reject such values anyway.
bool scan_decimal(const std::string& text, std::size_t& at, long long& value) {
    while (at < text.size() && is_space(text[at])) ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        negative = text[at] == '-';
        ++at;
    }
    const std::size_t digits_start = at;
    long long number = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
        if (number < 1000000000LL) number = number * 10 + (text[at] - '0');
        ++at;
    }
    if (at == digits_start) return false;
    value = negative ? -number : number;
    return true;
}

// "%d:%d:%d" with hours >= 0, minutes and seconds 0-59 and at most 24 hours.
std::optional<std::int32_t> schedule_hour_from_text(const std::string& text) {
    std::size_t at = 0;
    long long parts[3] = {0, 0, 0};
    for (int index = 0; index < 3; ++index) {
        if (index > 0) {
            if (at >= text.size() || text[at] != ':') return std::nullopt;
            ++at;
        }
        if (!scan_decimal(text, at, parts[index])) return std::nullopt;
    }
    const long long hours = parts[0], minutes = parts[1], seconds = parts[2];
    if (hours < 0 || minutes < 0 || minutes > 59 || seconds < 0 || seconds > 59) return std::nullopt;
    const long long total = hours * 3600 + minutes * 60 + seconds;
    if (total > seconds_per_day) return std::nullopt;
    return static_cast<std::int32_t>(total);
}

std::string schedule_hour_to_text(std::int32_t seconds) {
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d", seconds / 3600, (seconds / 60) % 60, seconds % 60);
    return buffer;
}

// Weekday of a calendar date, 0 Sunday to 6 Saturday.
int weekday_of(const platform::calendar_record& record) {
    long long year = record.year + 1900;
    const int month = record.month + 1;
    if (month <= 2) --year;
    const long long era = (year >= 0 ? year : year - 399) / 400;
    const long long year_of_era = year - era * 400;
    const long long day_of_year = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + record.day - 1;
    const long long day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
    const long long days = era * 146097 + day_of_era - 719468;  // since 1970-01-01, a Thursday
    return static_cast<int>(((days + 4) % 7 + 7) % 7);
}

bool day_is_scheduled(std::int32_t days, int weekday) { return (days & (1 << weekday)) != 0; }

// Reads members of one structure into settings by the kind rules.
class settings_reader {
public:
    explicit settings_reader(const DynamicStructure& source,
                             std::map<std::string, std::string>* unreadable = nullptr)
        : source_(source), protection_(data_folder()), unreadable_(unreadable) {}

    const DynamicStructure& member(const std::string& key) const { return source_.FindMember(key); }

    void text(const std::string& key, std::string& field) const {
        const DynamicStructure& value = member(key);
        if (has_kind(key, value, DynamicStructure::StringType)) field = value.AsString();
    }

    void secret(const std::string& key, std::string& field) const {
        const DynamicStructure& value = member(key);
        if (!has_kind(key, value, DynamicStructure::StringType)) return;
        const std::string text = value.AsString();
        field = reveal(key, text);
        if (!unreadable_) return;
        if (field.empty() && !text.empty()) {
            (*unreadable_)[key] = text;
        } else {
            unreadable_->erase(key);
        }
    }

    void boolean(const std::string& key, std::atomic<bool>& field) const {
        const DynamicStructure& value = member(key);
        if (has_kind(key, value, DynamicStructure::BooleanType)) field.store(value.AsBoolean());
    }

    void integer(const std::string& key, std::atomic<std::int32_t>& field) const {
        const DynamicStructure& value = member(key);
        if (has_kind(key, value, DynamicStructure::IntegerType)) field.store(static_cast<std::int32_t>(value.AsInteger()));
    }

    void duration_text(const std::string& key, std::atomic<duration>& field) const {
        std::string text;
        if (!non_empty_text(key, text)) return;
        bool matched = false;
        time_from_string(text, "%H:%M:%S", matched);
        if (!matched) {
            log("[config:extract_ptime] could not parse duration: " + text, log_mask::error);
            return;
        }
        field.store(duration_from_string(text));
    }

    void time_text(const std::string& key, std::atomic<time_point>& field) const {
        std::string text;
        if (!non_empty_text(key, text)) return;
        bool matched = false;
        const time_point value = time_from_string(text, simple_time_format, matched);
        if (!matched) {
            log("[config:extract_ptime] could not parse ptime: " + text, log_mask::error);
            return;
        }
        field.store(value);
    }

    void schedule_hour(const std::string& key, std::atomic<std::int32_t>& field) const {
        std::string text;
        if (!non_empty_text(key, text)) return;
        const std::optional<std::int32_t> value = schedule_hour_from_text(text);
        if (!value) {
            log("[config:extract_schedule_hour] could not parse " + key + ": " + text, log_mask::error);
            return;
        }
        field.store(*value);
    }

    void text_list(const std::string& key, std::vector<std::string>& field) const {
        const DynamicStructure& value = member(key);
        if (!has_kind(key, value, DynamicStructure::ArrayType)) return;
        field.clear();
        for (std::size_t index = 0; index < value.Size(); ++index) {
            const DynamicStructure& element = value.GetElement(index);
            if (element.IsArray() || element.IsStructure()) {
                log("[config:load] " + key + ": skipped an element that is " + kind_name(element.GetType()), log_mask::error);
                continue;
            }
            field.push_back(element.AsString());
        }
    }

    void mirrors(const std::string& key, std::vector<mirrored_account>& field) const {
        const DynamicStructure& value = member(key);
        if (!has_kind(key, value, DynamicStructure::ArrayType)) return;
        field.clear();
        for (std::size_t index = 0; index < value.Size(); ++index) {
            const DynamicStructure& element = value.GetElement(index);
            if (!element.IsStructure()) {
                log("[config:load] " + key + ": skipped an element that is " + kind_name(element.GetType()), log_mask::error);
                continue;
            }
            mirrored_account account;
            account.url = text_of(key + " url", element.FindMember("url"));
            account.account_key = reveal(key + " account_key", text_of(key + " account_key", element.FindMember("account_key")));
            field.push_back(std::move(account));
        }
    }

private:
    // Empty strings and other kinds are left alone.
    bool non_empty_text(const std::string& key, std::string& text) const {
        const DynamicStructure& value = member(key);
        if (!has_kind(key, value, DynamicStructure::StringType)) return false;
        text = value.AsString();
        return !text.empty();
    }

    // A protected credential turned back; a plain one as it is. A value that
    // does not turn back is never passed on as if it were the key itself.
    std::string reveal(const std::string& key, const std::string& text) const {
        if (text.compare(0, protected_prefix.size(), protected_prefix) != 0) return text;
        const std::optional<std::string> sealed = base64_decode(text.substr(protected_prefix.size()));
        std::optional<std::string> plain;
        if (sealed) plain = protection_.unprotect(*sealed);
        if (!plain) {
            log("[config:load] could not unprotect " + key + " - using an empty value", log_mask::error);
            return std::string();
        }
        return *plain;
    }

    const DynamicStructure& source_;
    platform::data_protection protection_;
    std::map<std::string, std::string>* unreadable_;
};

// Builds the file form of settings; credentials go protected.
class settings_writer {
public:
    explicit settings_writer(const std::map<std::string, std::string>* unreadable = nullptr)
        : protection_(data_folder()), unreadable_(unreadable) {}

    void text(const std::string& key, const std::string& value) { file_.AddMember(key, utf8_sanitize(value)); }

    void secret(const std::string& key, const std::string& value) {
        if (value.empty() && unreadable_) {
            const auto kept = unreadable_->find(key);
            if (kept != unreadable_->end()) {
                file_.AddMember(key, kept->second);
                return;
            }
        }
        file_.AddMember(key, seal(value));
    }

    void boolean(const std::string& key, bool value) { file_.AddMember(key, value); }

    void integer(const std::string& key, std::int32_t value) { file_.AddMember(key, value); }

    void duration_text(const std::string& key, duration value) { file_.AddMember(key, duration_to_string(value)); }

    void time_text(const std::string& key, time_point value) { file_.AddMember(key, time_to_simple_string(value)); }

    void schedule_hour(const std::string& key, std::int32_t value) {
        file_.AddMember(key, schedule_hour_to_text(value));
    }

    void text_list(const std::string& key, const std::vector<std::string>& values) {
        DynamicStructure list;
        for (const std::string& value : values) list.PushValue(utf8_sanitize(value));
        file_.AddMember(key, list);  // null when empty
    }

    void mirrors(const std::string& key, const std::vector<mirrored_account>& accounts) {
        DynamicStructure list;
        for (const mirrored_account& account : accounts) {
            DynamicStructure entry;
            entry.AddMember("url", utf8_sanitize(account.url));
            entry.AddMember("account_key", seal(account.account_key));
            list.PushValue(entry);
        }
        file_.AddMember(key, list);
    }

    const DynamicStructure& file() const { return file_; }

private:
    // Throws platform::data_protection_error: a credential that cannot be
    // protected is not written at all.
    std::string seal(const std::string& plain) const {
        if (plain.empty()) return plain;
        return protected_prefix + base64_encode(protection_.protect(plain));
    }

    DynamicStructure file_;
    platform::data_protection protection_;
    const std::map<std::string, std::string>* unreadable_;
};

// The text of a caught exception for the log. Parser messages quote the
// input around the fault, which may be a credential: that part is left out.
std::string loggable_message(const char* what) {
    std::string message = what ? what : "";
    const std::size_t quoted = message.find("; last read:");
    if (quoted != std::string::npos) message.erase(quoted);
    return utf8_sanitize(message);
}

}  // namespace

// Every setting kept in the settings file, in the order of the file: its key,
// how it is read and written, its default, the member that holds it and when
// it is written. A new setting is one row here (and its member and accessors
// in config.h).
struct settings_table {
    enum class kind {
        text,           // a string
        secret,         // a string, protected in the file
        flag,           // a boolean
        number,         // a 32-bit integer
        period,         // a duration, "%H:%M:%S"
        moment,         // a local time, simple_time_format
        schedule_hour,  // seconds of the day, "hh:mm:ss"
        text_list,      // a list of strings, null when empty
        mirrors,        // the mirrored accounts
        channel,        // the feature channel as its text (read after the account key)
        user_mode,      // the team user mode: 0 or 1 only
    };
    enum class place {
        always,
        with_team_key,            // only while a team key is held
        with_team_key_when_true,  // ... and only when true
        when_true,
        as_false,  // always written as false
        never,     // read only
    };
    // A default: a text, a number (flags, counts, durations in ticks) or a
    // time relative to the reset.
    struct value {
        const char* text;
        std::int64_t number;
        enum { given, unset_time, a_second_ago } time;
    };
    using member = std::variant<std::string config::*, std::atomic<bool> config::*,
                                std::atomic<std::int32_t> config::*, std::atomic<std::int64_t> config::*,
                                std::vector<std::string> config::*, std::vector<mirrored_account> config::*>;
    struct row {
        const char* key;
        kind how;
        value initial;
        member field;
        place where;
    };

    static constexpr value text_value(const char* text) { return value{text, 0, value::given}; }
    static constexpr value number_value(std::int64_t number) { return value{"", number, value::given}; }
    static constexpr value seconds(std::int64_t count) { return number_value(count * ticks_per_second); }
    static constexpr value unset_time() { return value{"", 0, value::unset_time}; }
    static constexpr value second_ago() { return value{"", 0, value::a_second_ago}; }
    static constexpr value none() { return text_value(""); }

    static const row rows[];

    static void set_default(config& c, const row& r, time_point a_second_ago) {
        switch (r.how) {
            case kind::text:
            case kind::secret: c.*std::get<std::string config::*>(r.field) = r.initial.text; break;
            case kind::flag: (c.*std::get<std::atomic<bool> config::*>(r.field)) = r.initial.number != 0; break;
            case kind::number:
            case kind::schedule_hour:
            case kind::channel:
            case kind::user_mode:
                (c.*std::get<std::atomic<std::int32_t> config::*>(r.field)) = static_cast<std::int32_t>(r.initial.number);
                break;
            case kind::period: (c.*std::get<std::atomic<std::int64_t> config::*>(r.field)) = r.initial.number; break;
            case kind::moment:
                (c.*std::get<std::atomic<std::int64_t> config::*>(r.field)) =
                    r.initial.time == value::unset_time ? invalid_time()
                    : r.initial.time == value::a_second_ago ? a_second_ago
                                                             : r.initial.number;
                break;
            case kind::text_list: (c.*std::get<std::vector<std::string> config::*>(r.field)).clear(); break;
            case kind::mirrors: (c.*std::get<std::vector<mirrored_account> config::*>(r.field)).clear(); break;
        }
    }

    static void read(config& c, const row& r, const settings_reader& from) {
        switch (r.how) {
            case kind::text: from.text(r.key, c.*std::get<std::string config::*>(r.field)); break;
            case kind::secret: from.secret(r.key, c.*std::get<std::string config::*>(r.field)); break;
            case kind::flag: from.boolean(r.key, c.*std::get<std::atomic<bool> config::*>(r.field)); break;
            case kind::number: from.integer(r.key, c.*std::get<std::atomic<std::int32_t> config::*>(r.field)); break;
            case kind::period: from.duration_text(r.key, c.*std::get<std::atomic<std::int64_t> config::*>(r.field)); break;
            case kind::moment: from.time_text(r.key, c.*std::get<std::atomic<std::int64_t> config::*>(r.field)); break;
            case kind::schedule_hour:
                from.schedule_hour(r.key, c.*std::get<std::atomic<std::int32_t> config::*>(r.field));
                break;
            case kind::text_list: from.text_list(r.key, c.*std::get<std::vector<std::string> config::*>(r.field)); break;
            case kind::mirrors: from.mirrors(r.key, c.*std::get<std::vector<mirrored_account> config::*>(r.field)); break;
            case kind::channel: break;  // after every other member: it depends on the account key
            case kind::user_mode: {
                std::atomic<std::int32_t> mode{-1};
                from.integer(r.key, mode);
                if (mode == 0 || mode == 1) {
                    (c.*std::get<std::atomic<std::int32_t> config::*>(r.field)) = mode.load();
                } else if (mode != -1) {
                    log("[config:load] enterprise_mode out of range.", log_mask::error);
                }
                break;
            }
        }
    }

    static void write(const config& c, const row& r, settings_writer& to, bool team) {
        bool is_true = false;
        if (r.how == kind::flag) is_true = (c.*std::get<std::atomic<bool> config::*>(r.field)).load();
        switch (r.where) {
            case place::always: break;
            case place::with_team_key:
                if (!team) return;
                break;
            case place::with_team_key_when_true:
                if (!team || !is_true) return;
                break;
            case place::when_true:
                if (!is_true) return;
                break;
            case place::as_false: to.boolean(r.key, false); return;
            case place::never: return;
        }
        switch (r.how) {
            case kind::text: to.text(r.key, c.*std::get<std::string config::*>(r.field)); break;
            case kind::secret: to.secret(r.key, c.*std::get<std::string config::*>(r.field)); break;
            case kind::flag: to.boolean(r.key, is_true); break;
            case kind::number:
            case kind::user_mode: to.integer(r.key, c.*std::get<std::atomic<std::int32_t> config::*>(r.field)); break;
            case kind::period: to.duration_text(r.key, c.*std::get<std::atomic<std::int64_t> config::*>(r.field)); break;
            case kind::moment: to.time_text(r.key, c.*std::get<std::atomic<std::int64_t> config::*>(r.field)); break;
            case kind::schedule_hour:
                to.schedule_hour(r.key, c.*std::get<std::atomic<std::int32_t> config::*>(r.field));
                break;
            case kind::text_list: to.text_list(r.key, c.*std::get<std::vector<std::string> config::*>(r.field)); break;
            case kind::mirrors: to.mirrors(r.key, c.*std::get<std::vector<mirrored_account> config::*>(r.field)); break;
            case kind::channel:
                to.text(r.key, config::feature_channel_to_string(c.*std::get<std::atomic<std::int32_t> config::*>(r.field)));
                break;
        }
    }
};

const settings_table::row settings_table::rows[] = {
    // key                              kind                  default                                 member                                    place in the file
    {"ux",                              kind::text,           text_value("wlx"),                      &config::ux_,                             place::always},
    {"feature_channel",                 kind::channel,        number_value(0),                        &config::feature_channel_,                place::always},
    {"account_key",                     kind::secret,         none(),                                 &config::account_key_,                    place::always},
    {"data_key",                        kind::secret,         none(),                                 &config::data_key_,                       place::always},
    {"enterprise_team_key",             kind::secret,         none(),                                 &config::enterprise_team_key_,            place::with_team_key},
    {"enterprise_user_mode",            kind::user_mode,      number_value(0),                        &config::enterprise_user_mode_,           place::with_team_key},
    {"enterprise_feedback_url",         kind::text,           none(),                                 &config::enterprise_feedback_url_,        place::with_team_key},
    {"enterprise_flag_for_uninstall",   kind::flag,           number_value(false),                    &config::enterprise_flag_for_uninstall_,  place::with_team_key_when_true},
    {"focus_session_default_length",    kind::period,         seconds(25 * 60),                       &config::focus_session_default_length_,   place::always},
    {"scan_interval",                   kind::period,         seconds(1),                             &config::scan_interval_,                  place::always},
    {"scan_partial_split_interval",     kind::period,         seconds(60),                            &config::scan_partial_split_interval_,    place::always},
    {"push_interval",                   kind::period,         seconds(180),                           &config::push_interval_,                  place::always},
    {"push_initial_interval",           kind::period,         seconds(180),                           &config::push_initial_interval_,          place::always},
    {"pull_interval",                   kind::period,         seconds(300),                           &config::pull_interval_,                  place::always},
    {"pull_initial_interval",           kind::period,         seconds(30),                            &config::pull_initial_interval_,          place::always},
    {"url",                             kind::text,           text_value(WENDLOW_WEB_HOST),           &config::url_,                            place::always},
    {"api_url",                         kind::text,           text_value(WENDLOW_API_HOST),           &config::api_url_,                        place::always},
    {"partial_scanning_enabled",        kind::flag,           number_value(false),                    &config::partial_scanning_enabled_,       place::always},
    {"auto_start",                      kind::flag,           number_value(true),                     &config::auto_start_,                     place::always},
    {"check_updates",                   kind::flag,           number_value(true),                     &config::check_updates_,                  place::always},
    {"proxy_detect_enabled",            kind::flag,           number_value(true),                     &config::proxy_detect_enabled_,           place::always},
    {"logging_enabled",                 kind::flag,           number_value(true),                     &config::logging_enabled_,                place::always},
    {"logging_schedule_enabled",        kind::flag,           number_value(false),                    &config::logging_schedule_enabled_,       place::always},
    {"full_urls_enabled",               kind::flag,           number_value(true),                     &config::full_urls_enabled_,              place::always},
    {"window_titles_enabled",           kind::flag,           number_value(true),                     &config::window_titles_enabled_,          place::always},
    {"whitelist_enabled",               kind::flag,           number_value(false),                    &config::whitelist_enabled_,              place::always},
    {"offline_time_enabled",            kind::flag,           number_value(false),                    &config::offline_time_enabled_,           place::always},
    {"debug_log_send_enabled",          kind::flag,           number_value(false),                    &config::debug_log_send_enabled_,         place::always},
    {"pausing_allowed",                 kind::flag,           number_value(true),                     &config::pausing_allowed_,                place::always},
    {"quitting_allowed",                kind::flag,           number_value(true),                     &config::quitting_allowed_,               place::always},
    {"goto_dashboard_allowed",          kind::flag,           number_value(true),                     &config::goto_dashboard_allowed_,         place::always},
    {"focused_time_allowed",            kind::flag,           number_value(true),                     &config::focused_time_allowed_,           place::always},
    {"log_idle_enabled",                kind::flag,           number_value(false),                    &config::log_idle_enabled_,               place::always},
    {"first_grabber_enabled",           kind::flag,           number_value(true),                     &config::first_grabber_enabled_,          place::always},
    {"backup_log",                      kind::flag,           number_value(false),                    &config::backup_log_,                     place::always},
    {"ui_sounds_on",                    kind::flag,           number_value(false),                    &config::ui_sounds_on_,                   place::always},
    {"assistant_always_on_top",         kind::flag,           number_value(false),                    &config::assistant_always_on_top_,        place::always},
    {"focus_end_notify",                kind::flag,           number_value(false),                    &config::focus_end_notify_,               place::always},
    {"strict_focus",                    kind::flag,           number_value(false),                    &config::strict_focus_,                   place::always},
    {"primary_click_opens_menu",        kind::flag,           number_value(false),                    &config::primary_click_opens_menu_,       place::always},
    {"logging_scheduled_days",          kind::number,         number_value(127),                      &config::logging_scheduled_days_,         place::always},
    {"idle_time_start",                 kind::number,         number_value(300),                      &config::idle_time_start_,                place::always},
    {"idle_time_away",                  kind::number,         number_value(300),                      &config::idle_time_away_,                 place::always},
    {"idle_activity_max_away",          kind::number,         number_value(14400),                    &config::idle_activity_max_away_,         place::always},
    {"debug_log_level",                 kind::number,         number_value(default_debug_log_level),  &config::debug_log_level_,                place::always},
    {"firefox_level",                   kind::number,         number_value(1),                        &config::firefox_level_,                  place::always},
    {"strict_focus_upload",             kind::number,         number_value(-1),                       &config::strict_focus_upload_,            place::always},
    {"last_update_check",               kind::moment,         unset_time(),                           &config::last_update_check_,              place::always},
    {"last_successful_send",            kind::moment,         unset_time(),                           &config::last_successful_send_,           place::always},
    {"logging_schedule_override_until", kind::moment,         second_ago(),                           &config::logging_schedule_override_until_, place::always},
    {"paused_until",                    kind::moment,         second_ago(),                           &config::paused_until_,                   place::always},
    {"logging_scheduled_start_hour",    kind::schedule_hour,  number_value(0),                        &config::logging_scheduled_start_hour_,   place::always},
    {"logging_scheduled_stop_hour",     kind::schedule_hour,  number_value(seconds_per_day),          &config::logging_scheduled_stop_hour_,    place::always},
    {"proxy_server",                    kind::text,           none(),                                 &config::proxy_server_,                   place::always},
    {"proxy_port",                      kind::text,           none(),                                 &config::proxy_port_,                     place::always},
    {"proxy_username",                  kind::text,           none(),                                 &config::proxy_username_,                 place::always},
    {"proxy_password_hash",             kind::secret,         none(),                                 &config::proxy_password_hash_,            place::always},
    {"last_version_launched",           kind::text,           none(),                                 &config::last_version_launched_,          place::always},
    // Once the file has been written, the next start is no first run.
    {"first_time_running",              kind::flag,           number_value(true),                     &config::first_time_running_,             place::as_false},
    {"whitelist",                       kind::text_list,      none(),                                 &config::whitelist_,                      place::always},
    {"mirrored_accounts",               kind::mirrors,        none(),                                 &config::mirrored_accounts_,              place::always},
    {"corporate_network_workaround",    kind::flag,           number_value(false),                    &config::corporate_network_workaround_,   place::when_true},
    // Given by the service or a first-run file; never written.
    {"idle_activities",                 kind::text_list,      none(),                                 &config::idle_activities_,                place::never},
};

config::config() = default;
config::~config() = default;

config& config::instance() {
    if (config* object = current_instance()) return *object;

    // Only the settings object's own defaults could call back here before it
    // is published; that would be a second object.
    thread_local bool creating_here = false;
    if (creating_here) {
        report_error(true, __FILE__, __LINE__, "config::instance called while the settings object is being created.\n");
    }
    static std::mutex creation;
    std::lock_guard<std::mutex> guard(creation);
    if (config* object = current_instance()) return *object;

    struct creating_scope {
        bool& flag;
        explicit creating_scope(bool& f) : flag(f) { flag = true; }
        ~creating_scope() { flag = false; }
    } scope(creating_here);

    static process_object holder;
    std::unique_ptr<config> object(new config());
    object->set_defaults();
    holder.object = std::move(object);
    // Complete from here on: other code may reach it while the files load.
    process_instance.store(holder.object.get(), std::memory_order_release);
    debug_log::set_level_reader(&config::debug_log_level_reader);
    holder.object->read_settings_files();
    return *holder.object;
}

std::string config::settings_file_path() { return data_folder() + settings_file_name; }

std::uint32_t config::debug_log_level_reader() {
    const config* object = current_instance();
    if (!object || object->reading_at_start_.load()) return default_debug_log_level;
    return static_cast<std::uint32_t>(object->debug_log_level_.load());
}

void config::read_settings_files() {
    std::lock_guard<std::recursive_mutex> guard(mutex_);
    struct reading_scope {
        std::atomic<bool>& flag;
        explicit reading_scope(std::atomic<bool>& f) : flag(f) { flag = true; }
        ~reading_scope() { flag = false; }
    } scope(reading_at_start_);
    keep_unopened_settings_file_ = false;

    load_from_disk(settings_file_path());
    // The file form of first_time_running is always false: once the
    // settings file has been saved, this no longer happens.
    if (first_time_running_.load()) load_from_disk(program_folder() + first_run_file_name);
}

void config::set_defaults() {
    std::lock_guard<std::recursive_mutex> guard(mutex_);
    const time_point a_second_ago = current_time() - ticks_per_second;
    for (const settings_table::row& row : settings_table::rows) settings_table::set_default(*this, row, a_second_ago);
    unreadable_credentials_.clear();

    reset_sign_in_state();
    clear_identity_copies();
    load_builtin_browser_support();
    defaults_set_ = true;
}

void config::reset_sign_in_state() {
    sign_in_confirmed_ = false;
    idle_activity_in_front_ = false;
    update_check_requested_ = false;
}

// The next identity test takes the current values as its reference.
void config::clear_identity_copies() {
    last_seen_account_key_.clear();
    last_seen_os_username_.clear();
    last_seen_computer_name_.clear();
}

void config::load(const DynamicStructure& value) {
    if (!value.IsStructure()) return;
    std::lock_guard<std::recursive_mutex> guard(mutex_);
    load_members(value);
}

void config::load_members(const DynamicStructure& value) {
    const settings_reader read(value, &unreadable_credentials_);

    const std::string previous_account_key = account_key_;
    for (const settings_table::row& row : settings_table::rows) settings_table::read(*this, row, read);

    // A channel chosen for one account is not carried over to another.
    if (account_key_.empty() || (!previous_account_key.empty() && account_key_ != previous_account_key)) {
        feature_channel_ = 0;
    } else if (has_kind("feature_channel", read.member("feature_channel"), DynamicStructure::StringType)) {
        feature_channel_ = feature_channel_from_string(read.member("feature_channel").AsString());
    }

    clear_identity_copies();
}

bool config::load_from_disk(const std::string& path) {
    std::lock_guard<std::recursive_mutex> guard(mutex_);
    bool caught_standard = false;
    std::string failure;
    {
        filesystem::ifstream stream(path);
        bool exists = true;  // when even that cannot be told, leave it alone
        bool regular = false;
        try {
            exists = filesystem::file_exists(path);
            regular = exists && filesystem::is_regular_file(path);
        } catch (const std::exception&) {
        }
        // Some systems open a folder as if it were a file.
        if (!stream.is_open() || (exists && !regular)) {
            if (exists && path == settings_file_path()) keep_unopened_settings_file_ = true;
            // A settings file that is there but cannot be read (locked, no
            // permission) holds the user's settings: it is not replaced.
            if (!keep_unopened_settings_file_) save();
            log("[config:load_from_disk] Unable to open configuration file for reading - using defaults", log_mask::error);
            if (keep_unopened_settings_file_) {
                log("[config:load_from_disk] The configuration file exists but cannot be read; it is left as it is",
                    log_mask::error);
            }
            return false;
        }
        try {
            nlohmann::json parsed;
            stream >> parsed;  // one value; whatever follows it is not examined
            const DynamicStructure value = DynamicStructure::FromJson(parsed);
            if (!value.IsNil()) load(value);
            return true;
        } catch (const std::exception& error) {
            caught_standard = true;
            failure = loggable_message(error.what());
        } catch (...) {
        }
    }

    set_defaults();
    set_status(get_string("status_message_corrupt_config"), true);
    if (caught_standard) {
        log("[config:load_from_json_on_disk] Caught std::exception loading config: " + failure, log_mask::error | log_mask::debug);
    }
    log("[config:load_from_json_on_disk] Error reading configuration file - resetting to default configuration", log_mask::error);
    // Kept aside before defaults are written over it.
    if (path == settings_file_path()) {
        try {
            filesystem::rename_file(path, path + corrupt_suffix);
            log("[config:load_from_json_on_disk] The unreadable file is kept as " + path + corrupt_suffix, log_mask::error);
        } catch (const std::exception& error) {
            log(std::string("[config:load_from_json_on_disk] Unable to keep the unreadable file: ") + error.what(),
                log_mask::error);
        }
    }
    return false;
}

DynamicStructure config::file_form() const {
    std::lock_guard<std::recursive_mutex> guard(mutex_);
    settings_writer write(&unreadable_credentials_);
    const bool team = !enterprise_team_key_.empty();
    for (const settings_table::row& row : settings_table::rows) settings_table::write(*this, row, write, team);
    return write.file();
}

void config::save() {
    std::lock_guard<std::recursive_mutex> guard(mutex_);
    if (!defaults_set_) return;

    DynamicStructure file;
    try {
        file = file_form();
    } catch (const std::exception& error) {
        log(std::string("[config:save] Unable to protect the credentials - configuration not saved: ") + error.what(),
            log_mask::error);
        return;
    }

    // Written whole and synced beside the settings file, then moved over it
    // durably, so a crash, a power cut or a full disk leaves the old file or
    // the new one, never half a file or an empty one.
    const std::string target = settings_file_path();
    const std::string temporary = target + temporary_suffix;
    std::ostringstream text;
    text << file;
    std::error_code error;
    // A temporary file a crash left behind would block the synced create.
    try {
        if (filesystem::is_regular_file(temporary)) filesystem::remove_file(temporary);
    } catch (const std::exception&) {
    }
    if (!platform::create_synced_file(to_wstr(temporary), text.str(), error)) {
        log("[config:save] Unable to open configuration file for writing: " + temporary + ": " + error.message(),
            log_mask::error);
        return;
    }
    if (!platform::replace_synced(to_wstr(temporary), to_wstr(target), error)) {
        log("[config:save] Unable to replace configuration file: " + error.message(), log_mask::error);
        try {
            filesystem::remove_file(temporary);
        } catch (const std::exception&) {
        }
    }
}

void config::set_browser_support(const DynamicStructure& table) {
    std::lock_guard<std::recursive_mutex> guard(mutex_);
    browser_support_ = table;
    browser_support_changed_ = true;
}

void config::load_builtin_browser_support() {
    try {
        set_browser_support(DynamicStructure::FromJson(nlohmann::json::parse(builtin_browser_support_text())));
    } catch (const std::exception& error) {
        log(std::string("[config:load_builtin_browser_support] Unable to parse the built-in table: ") + error.what(),
            log_mask::error);
    }
}

std::int32_t config::feature_channel_from_string(const std::string& text) {
    if (text == "stable") return 0;
    if (text == "beta") return 1;
    if (text == "alpha") return 2;
    log("[config:feature_channel_from_string] unknown channel, using stable: " + text, log_mask::warning);
    return 0;
}

std::string config::feature_channel_to_string(std::int32_t channel) {
    switch (channel) {
        case 1: return "beta";
        case 2: return "alpha";
        default: return "stable";
    }
}

bool config::is_within_logging_schedule() const {
    if (!logging_schedule_enabled_.load()) return true;
    platform::calendar_record now;
    int error = 0;
    if (!platform::local_calendar(whole_seconds(current_time()), now, error)) {
        log("[config:is_within_logging_schedule] localtime failed, logging anyway", log_mask::error);
        return true;
    }
    if (!day_is_scheduled(logging_scheduled_days_.load(), weekday_of(now))) return false;
    const std::int32_t seconds_of_day = now.hour * 3600 + now.minute * 60 + now.second;
    return seconds_of_day >= logging_scheduled_start_hour_.load() &&
           seconds_of_day < logging_scheduled_stop_hour_.load();
}

std::optional<time_point> config::next_logging_schedule_time(std::int32_t seconds_of_day) const {
    const std::int32_t days = logging_scheduled_days_.load();
    const std::int32_t start = logging_scheduled_start_hour_.load();
    const std::int32_t stop = logging_scheduled_stop_hour_.load();
    if (!logging_schedule_enabled_.load() || (days & 0x7F) == 0 || start >= stop) return std::nullopt;

    const time_point now = current_time();
    platform::calendar_record today;
    int error = 0;
    if (!platform::local_calendar(whole_seconds(now), today, error)) {
        log("[config:next_logging_schedule_time] localtime failed", log_mask::error);
        return std::nullopt;
    }
    const int today_weekday = weekday_of(today);
    for (int offset = 0; offset < 8; ++offset) {
        const int weekday = (today_weekday + offset) % 7;
        if (!day_is_scheduled(days, weekday)) continue;
        // Midnight inside a stretch that runs on into the next scheduled day
        // is no boundary.
        if (seconds_of_day == seconds_per_day && start == 0 && day_is_scheduled(days, (weekday + 1) % 7)) continue;
        platform::calendar_record candidate;
        candidate.year = today.year;
        candidate.month = today.month;
        candidate.day = today.day + offset;
        candidate.hour = seconds_of_day / 3600;
        candidate.minute = (seconds_of_day / 60) % 60;
        candidate.second = seconds_of_day % 60;
        candidate.daylight_saving = -1;
        const std::int64_t seconds = platform::seconds_from_local(candidate);
        if (seconds == -1) continue;
        const time_point moment = seconds * ticks_per_second;
        if (moment > now) return moment;
    }
    return std::nullopt;
}

std::string config::describe_logging_schedule() const {
    return std::string(logging_schedule_enabled_.load() ? "enabled" : "disabled") +
           " days=" + std::to_string(logging_scheduled_days_.load()) +
           " start=" + std::to_string(logging_scheduled_start_hour_.load()) +
           " stop=" + std::to_string(logging_scheduled_stop_hour_.load());
}

void config::set_status(const std::string& text, bool is_error) {
    std::lock_guard<std::recursive_mutex> guard(mutex_);
    status_text_ = text;
    status_error_ = is_error ? 1u : 0u;
}

#if defined(WENDLOW_TEST_SEAMS)
std::unique_ptr<config> config::create_for_test() {
    std::unique_ptr<config> object(new config());
    object->set_defaults();
    return object;
}

void config::set_test_instance(config* instance) {
    test_instance.store(instance, std::memory_order_release);
    debug_log::set_level_reader(&config::debug_log_level_reader);
}
#endif

}  // namespace wl
