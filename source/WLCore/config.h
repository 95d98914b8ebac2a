#pragma once
// The one process-wide settings object. It holds every setting with its
// built-in default, reads them from wendlowd.json in the data folder (and on
// a first run from base_config.json beside the program), takes in the
// settings the service sends, and writes the whole object back whenever a
// setting changes. It also holds the browser-support table and the status
// line.
//
// Every thread shares it. One recursive lock guards every change, every read
// of a text, a list or the browser-support table, every load and every save;
// flags and numbers are atomics that may be read without it.

#include <atomic>
#include <cstdint>
#include <memory>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "WLCore/wl_dynamic_structure.h"
#include "WLCore/wl_time.h"

namespace wl {

// A further account that receives each upload.
struct mirrored_account {
    std::string url;
    std::string account_key;

    bool operator==(const mirrored_account& other) const {
        return url == other.url && account_key == other.account_key;
    }
};

class config {
public:
    // The object, created on first use: defaults first, then the settings
    // file. Other threads only ever see it complete.
    static config& instance();

    // The data folder's "/wendlowd.json".
    static std::string settings_file_path();

    config(const config&) = delete;
    config& operator=(const config&) = delete;
    ~config();

    // Every setting to its default and the browser-support table to the
    // built-in one.
    void set_defaults();

    // Takes in the settings of a structure (the settings file's or the
    // service's); anything else changes nothing. Members of the wrong kind
    // keep the setting's value.
    void load(const DynamicStructure& value);

    // Reads one settings file; true when it was read and parsed. A missing
    // file makes the current settings be written at once; a file that cannot
    // be parsed resets every setting (and is kept beside the settings file
    // as "wendlowd.json.corrupt" when it is that file).
    bool load_from_disk(const std::string& path);

    // Writes the whole object to the settings file, through a temporary file
    // in the same folder, so that the file is always whole. Nothing is
    // written before set_defaults has run once.
    void save();

    // Replaces the browser-support table with the built-in one.
    void load_builtin_browser_support();

    // "stable", "beta", "alpha" and 0, 1, 2; anything else is stable.
    static std::int32_t feature_channel_from_string(const std::string& text);
    static std::string feature_channel_to_string(std::int32_t channel);

    // The logging schedule in local time.
    bool is_within_logging_schedule() const;
    // The next moment after now at which the local time of day is
    // seconds_of_day on a scheduled day; nothing without a usable schedule.
    std::optional<time_point> next_logging_schedule_time(std::int32_t seconds_of_day) const;
    // "enabled days=62 start=32400 stop=61200"; the puller compares two of
    // them to notice a changed schedule.
    std::string describe_logging_schedule() const;

    // The lock itself, for a caller that must read or change several
    // settings as one step. Recursive: the accessors take it again.
    std::recursive_mutex& mutex() const { return mutex_; }

    // ---- Settings. A part that changes one calls save() afterwards. ----

    // Account and channel. Keys are kept plain in memory and protected in the file; the
    // account key is set through the sign-in state (it resets the channel).
    std::string get_ux() const { return read_locked(ux_); }
    void set_ux(const std::string& value) { write_locked(ux_, value); }
    std::int32_t get_feature_channel() const { return feature_channel_.load(); }
    void set_feature_channel(std::int32_t value) { store_locked(feature_channel_, value); }
    std::string get_account_key() const { return read_locked(account_key_); }
    std::string get_data_key() const { return read_locked(data_key_); }
    void set_data_key(const std::string& value) { write_credential("data_key", data_key_, value); }

    // Team sign-in.
    std::string get_enterprise_team_key() const { return read_locked(enterprise_team_key_); }
    void set_enterprise_team_key(const std::string& value) {
        write_credential("enterprise_team_key", enterprise_team_key_, value);
    }
    std::int32_t get_enterprise_user_mode() const { return enterprise_user_mode_.load(); }
    void set_enterprise_user_mode(std::int32_t value) { store_locked(enterprise_user_mode_, value); }
    std::string get_enterprise_feedback_url() const { return read_locked(enterprise_feedback_url_); }
    void set_enterprise_feedback_url(const std::string& value) { write_locked(enterprise_feedback_url_, value); }
    bool get_enterprise_flag_for_uninstall() const { return enterprise_flag_for_uninstall_.load(); }
    void set_enterprise_flag_for_uninstall(bool value) { store_locked(enterprise_flag_for_uninstall_, value); }

    // Periods, as durations.
    duration get_focus_session_default_length() const { return focus_session_default_length_.load(); }
    void set_focus_session_default_length(duration value) { store_locked(focus_session_default_length_, value); }
    duration get_scan_interval() const { return scan_interval_.load(); }
    void set_scan_interval(duration value) { store_locked(scan_interval_, value); }
    duration get_scan_partial_split_interval() const { return scan_partial_split_interval_.load(); }
    void set_scan_partial_split_interval(duration value) { store_locked(scan_partial_split_interval_, value); }
    bool get_partial_scanning_enabled() const { return partial_scanning_enabled_.load(); }
    void set_partial_scanning_enabled(bool value) { store_locked(partial_scanning_enabled_, value); }
    duration get_push_interval() const { return push_interval_.load(); }
    void set_push_interval(duration value) { store_locked(push_interval_, value); }
    duration get_push_initial_interval() const { return push_initial_interval_.load(); }
    void set_push_initial_interval(duration value) { store_locked(push_initial_interval_, value); }
    duration get_pull_interval() const { return pull_interval_.load(); }
    void set_pull_interval(duration value) { store_locked(pull_interval_, value); }
    duration get_pull_initial_interval() const { return pull_initial_interval_.load(); }
    void set_pull_initial_interval(duration value) { store_locked(pull_initial_interval_, value); }

    // Service and proxy.
    std::string get_url() const { return read_locked(url_); }
    void set_url(const std::string& value) { write_locked(url_, value); }
    std::string get_api_url() const { return read_locked(api_url_); }
    void set_api_url(const std::string& value) { write_locked(api_url_, value); }
    bool get_corporate_network_workaround() const { return corporate_network_workaround_.load(); }
    void set_corporate_network_workaround(bool value) { store_locked(corporate_network_workaround_, value); }
    std::string get_proxy_server() const { return read_locked(proxy_server_); }
    void set_proxy_server(const std::string& value) { write_locked(proxy_server_, value); }
    std::string get_proxy_port() const { return read_locked(proxy_port_); }
    void set_proxy_port(const std::string& value) { write_locked(proxy_port_, value); }
    std::string get_proxy_username() const { return read_locked(proxy_username_); }
    void set_proxy_username(const std::string& value) { write_locked(proxy_username_, value); }
    std::string get_proxy_password_hash() const { return read_locked(proxy_password_hash_); }
    void set_proxy_password_hash(const std::string& value) {
        write_credential("proxy_password_hash", proxy_password_hash_, value);
    }
    bool get_proxy_detect_enabled() const { return proxy_detect_enabled_.load(); }
    void set_proxy_detect_enabled(bool value) { store_locked(proxy_detect_enabled_, value); }

    // Updates and uploads.
    bool get_auto_start() const { return auto_start_.load(); }
    void set_auto_start(bool value) { store_locked(auto_start_, value); }
    bool get_check_updates() const { return check_updates_.load(); }
    void set_check_updates(bool value) { store_locked(check_updates_, value); }
    time_point get_last_update_check() const { return last_update_check_.load(); }
    void set_last_update_check(time_point value) { store_locked(last_update_check_, value); }
    time_point get_last_successful_send() const { return last_successful_send_.load(); }
    void set_last_successful_send(time_point value) { store_locked(last_successful_send_, value); }
    bool get_backup_log() const { return backup_log_.load(); }
    void set_backup_log(bool value) { store_locked(backup_log_, value); }
    std::string get_last_version_launched() const { return read_locked(last_version_launched_); }
    void set_last_version_launched(const std::string& value) { write_locked(last_version_launched_, value); }
    std::vector<mirrored_account> get_mirrored_accounts() const { return read_locked(mirrored_accounts_); }
    void set_mirrored_accounts(const std::vector<mirrored_account>& value) { write_locked(mirrored_accounts_, value); }

    // Logging and its schedule. Schedule hours are seconds since local midnight,
    // 0 to 86400; the days are one bit a weekday, bit 0 Sunday.
    bool get_logging_enabled() const { return logging_enabled_.load(); }
    void set_logging_enabled(bool value) { store_locked(logging_enabled_, value); }
    bool get_logging_schedule_enabled() const { return logging_schedule_enabled_.load(); }
    void set_logging_schedule_enabled(bool value) { store_locked(logging_schedule_enabled_, value); }
    std::int32_t get_logging_scheduled_days() const { return logging_scheduled_days_.load(); }
    void set_logging_scheduled_days(std::int32_t value) { store_locked(logging_scheduled_days_, value); }
    std::int32_t get_logging_scheduled_start_hour() const { return logging_scheduled_start_hour_.load(); }
    void set_logging_scheduled_start_hour(std::int32_t value) { store_locked(logging_scheduled_start_hour_, value); }
    std::int32_t get_logging_scheduled_stop_hour() const { return logging_scheduled_stop_hour_.load(); }
    void set_logging_scheduled_stop_hour(std::int32_t value) { store_locked(logging_scheduled_stop_hour_, value); }
    time_point get_logging_schedule_override_until() const { return logging_schedule_override_until_.load(); }
    void set_logging_schedule_override_until(time_point value) { store_locked(logging_schedule_override_until_, value); }
    time_point get_paused_until() const { return paused_until_.load(); }
    void set_paused_until(time_point value) { store_locked(paused_until_, value); }
    bool get_pausing_allowed() const { return pausing_allowed_.load(); }
    void set_pausing_allowed(bool value) { store_locked(pausing_allowed_, value); }
    bool get_full_urls_enabled() const { return full_urls_enabled_.load(); }
    void set_full_urls_enabled(bool value) { store_locked(full_urls_enabled_, value); }
    bool get_window_titles_enabled() const { return window_titles_enabled_.load(); }
    void set_window_titles_enabled(bool value) { store_locked(window_titles_enabled_, value); }
    bool get_whitelist_enabled() const { return whitelist_enabled_.load(); }
    void set_whitelist_enabled(bool value) { store_locked(whitelist_enabled_, value); }
    std::vector<std::string> get_whitelist() const { return read_locked(whitelist_); }
    void set_whitelist(const std::vector<std::string>& value) { write_locked(whitelist_, value); }

    // Idle time, in seconds, and the applications that count as present while idle.
    std::int32_t get_idle_time_start() const { return idle_time_start_.load(); }
    void set_idle_time_start(std::int32_t value) { store_locked(idle_time_start_, value); }
    std::int32_t get_idle_time_away() const { return idle_time_away_.load(); }
    void set_idle_time_away(std::int32_t value) { store_locked(idle_time_away_, value); }
    std::int32_t get_idle_activity_max_away() const { return idle_activity_max_away_.load(); }
    void set_idle_activity_max_away(std::int32_t value) { store_locked(idle_activity_max_away_, value); }
    std::vector<std::string> get_idle_activities() const { return read_locked(idle_activities_); }
    void set_idle_activities(const std::vector<std::string>& value) { write_locked(idle_activities_, value); }
    bool get_offline_time_enabled() const { return offline_time_enabled_.load(); }
    void set_offline_time_enabled(bool value) { store_locked(offline_time_enabled_, value); }
    bool get_log_idle_enabled() const { return log_idle_enabled_.load(); }
    void set_log_idle_enabled(bool value) { store_locked(log_idle_enabled_, value); }

    // Debug log.
    std::int32_t get_debug_log_level() const { return debug_log_level_.load(); }
    void set_debug_log_level(std::int32_t value) { store_locked(debug_log_level_, value); }
    bool get_debug_log_send_enabled() const { return debug_log_send_enabled_.load(); }
    void set_debug_log_send_enabled(bool value) { store_locked(debug_log_send_enabled_, value); }

    // User interface and focus sessions.
    bool get_first_time_running() const { return first_time_running_.load(); }
    void set_first_time_running(bool value) { store_locked(first_time_running_, value); }
    bool get_quitting_allowed() const { return quitting_allowed_.load(); }
    void set_quitting_allowed(bool value) { store_locked(quitting_allowed_, value); }
    bool get_goto_dashboard_allowed() const { return goto_dashboard_allowed_.load(); }
    void set_goto_dashboard_allowed(bool value) { store_locked(goto_dashboard_allowed_, value); }
    bool get_focused_time_allowed() const { return focused_time_allowed_.load(); }
    void set_focused_time_allowed(bool value) { store_locked(focused_time_allowed_, value); }
    std::int32_t get_firefox_level() const { return firefox_level_.load(); }
    void set_firefox_level(std::int32_t value) { store_locked(firefox_level_, value); }
    bool get_first_grabber_enabled() const { return first_grabber_enabled_.load(); }
    void set_first_grabber_enabled(bool value) { store_locked(first_grabber_enabled_, value); }
    bool get_ui_sounds_on() const { return ui_sounds_on_.load(); }
    void set_ui_sounds_on(bool value) { store_locked(ui_sounds_on_, value); }
    bool get_assistant_always_on_top() const { return assistant_always_on_top_.load(); }
    void set_assistant_always_on_top(bool value) { store_locked(assistant_always_on_top_, value); }
    bool get_focus_end_notify() const { return focus_end_notify_.load(); }
    void set_focus_end_notify(bool value) { store_locked(focus_end_notify_, value); }
    bool get_strict_focus() const { return strict_focus_.load(); }
    void set_strict_focus(bool value) { store_locked(strict_focus_, value); }
    std::int32_t get_strict_focus_upload() const { return strict_focus_upload_.load(); }
    void set_strict_focus_upload(std::int32_t value) { store_locked(strict_focus_upload_, value); }
    bool get_primary_click_opens_menu() const { return primary_click_opens_menu_.load(); }
    void set_primary_click_opens_menu(bool value) { store_locked(primary_click_opens_menu_, value); }

    // ---- Browser-support table ----

    DynamicStructure get_browser_support() const { return read_locked(browser_support_); }
    // Reads the table under the settings lock without copying it: `reader`
    // is called with the table and copies only what it needs.
    template <typename Reader>
    auto read_browser_support(Reader&& reader) const {
        std::lock_guard<std::recursive_mutex> guard(mutex_);
        return reader(static_cast<const DynamicStructure&>(browser_support_));
    }
    // Replaces the table and raises the changed flag.
    void set_browser_support(const DynamicStructure& table);
    // Raised whenever the table is replaced; the grabber reads and clears it.
    bool browser_support_changed() const { return browser_support_changed_.load(); }
    void clear_browser_support_changed() { browser_support_changed_.store(false); }

    // ---- Sign-in state, identity and run-time values ----
    // Defined in config_identity.cpp, except set_status (config.cpp, with
    // reset_sign_in_state and clear_identity_copies).

    // The status line: a text and its error flag (1 while the text reports
    // an error), always set together.
    void set_status(const std::string& text, bool is_error);
    std::string get_status_text() const { return read_locked(status_text_); }
    std::uint32_t get_status_error() const { return status_error_.load(); }

    // The sign-in calls is_activated makes. The service client provides
    // them (WLCore::Network::API::install_sign_in_service); a failure comes
    // back as a result, never as an exception of the web calls.
    class sign_in_service {
    public:
        enum class outcome { signed_in, key_refused, failed };
        struct result {
            outcome kind = outcome::failed;
            std::string account_key;  // signed_in: the account key the service gave
            std::string data_key;     // signed_in: the data key, empty when it gave none
            std::string message;      // otherwise: the text for the status line
        };
        virtual ~sign_in_service() = default;
        // Sign-in with the enterprise team key.
        virtual result activate_enterprise(const std::string& team_key) = 0;
        // Confirms the keys held.
        virtual result activate_silent() = 0;
    };
    // Installed once at start; nullptr removes it (is_activated then stays
    // unconfirmed).
    void set_sign_in_service(std::shared_ptr<sign_in_service> service);

    // Both keys held. No web call.
    bool is_authenticated() const;
    // Whether the sign-in is confirmed during this run; while it is not, asks
    // the service (never while holding the lock). Confirmed only when both
    // keys are held.
    bool is_activated();
    // Whether is_activated has confirmed the sign-in during this run; never
    // asks the service.
    bool is_sign_in_confirmed() const { return sign_in_confirmed_.load(); }
    // A different key makes the feature channel stable; saves in any case.
    void set_account_key(const std::string& key);
    // True once after the account key, OS user name or computer name changed.
    bool has_identity_changed();

    // The identity sent with the web calls (written by the scanner).
    std::string get_os_username() const { return read_locked(os_username_); }
    void set_os_username(const std::string& value) { write_locked(os_username_, value); }
    std::string get_computer_name() const { return read_locked(computer_name_); }
    void set_computer_name(const std::string& value) { write_locked(computer_name_, value); }
    std::string get_brand() const { return read_locked(brand_); }
    void set_brand(const std::string& value) { write_locked(brand_, value); }
    std::string get_make() const { return read_locked(make_); }
    void set_make(const std::string& value) { write_locked(make_, value); }
    std::string get_model() const { return read_locked(model_); }
    void set_model(const std::string& value) { write_locked(model_, value); }
    std::string get_platform_version() const { return read_locked(platform_version_); }
    void set_platform_version(const std::string& value) { write_locked(platform_version_, value); }

    // Run-time values the troubleshooting window shows. Each has one writer.
    time_point get_application_start_time() const { return application_start_time_.load(); }
    void set_application_start_time(time_point value) { application_start_time_.store(value); }
    time_point get_daemon_start_time() const { return daemon_start_time_.load(); }
    void set_daemon_start_time(time_point value) { daemon_start_time_.store(value); }
    time_point get_last_scan_time() const { return last_scan_time_.load(); }
    void set_last_scan_time(time_point value) { last_scan_time_.store(value); }
    time_point get_last_push_time() const { return last_push_time_.load(); }
    void set_last_push_time(time_point value) { last_push_time_.store(value); }
    time_point get_last_pull_time() const { return last_pull_time_.load(); }
    void set_last_pull_time(time_point value) { last_pull_time_.store(value); }
    // The scanner's current sample.
    std::string get_current_process_name() const { return read_locked(current_process_name_); }
    void set_current_process_name(const std::string& value) { write_locked(current_process_name_, value); }
    std::string get_current_application_version() const { return read_locked(current_application_version_); }
    void set_current_application_version(const std::string& value) { write_locked(current_application_version_, value); }
    std::string get_current_window_title() const { return read_locked(current_window_title_); }
    void set_current_window_title(const std::string& value) { write_locked(current_window_title_, value); }
    std::string get_current_url() const { return read_locked(current_url_); }
    void set_current_url(const std::string& value) { write_locked(current_url_, value); }
    // The grabber's capture method of the last address, and the text shown
    // after "URL Source: ".
    std::string get_url_method() const { return read_locked(url_method_); }
    void set_url_method(const std::string& value) { write_locked(url_method_, value); }
    std::string get_url_source() const { return read_locked(url_source_); }
    void set_url_source(const std::string& value) { write_locked(url_source_, value); }
    // An application of the idle-activity list is in front (the scanner).
    bool get_idle_activity_in_front() const { return idle_activity_in_front_.load(); }
    void set_idle_activity_in_front(bool value) { idle_activity_in_front_.store(value); }
    // "Check for Updates..." was chosen; the UI tick's update check clears it.
    bool get_update_check_requested() const { return update_check_requested_.load(); }
    void set_update_check_requested(bool value) { update_check_requested_.store(value); }
    // The Assistant feed has news (the service said so); the tray shows it
    // and the Assistant page clears it. Not saved.
    bool get_feed_updated() const { return feed_updated_.load(); }
    void set_feed_updated(bool value) { feed_updated_.store(value); }

private:
    std::atomic<bool> sign_in_confirmed_{false};
    std::shared_ptr<sign_in_service> sign_in_service_;
    std::string os_username_;
    std::string computer_name_;
    std::string brand_;
    std::string make_;
    std::string model_;
    std::string platform_version_;
    std::string last_seen_account_key_;
    std::string last_seen_os_username_;
    std::string last_seen_computer_name_;
    std::atomic<time_point> application_start_time_{};
    std::atomic<time_point> daemon_start_time_{};
    std::atomic<time_point> last_scan_time_{};
    std::atomic<time_point> last_push_time_{};
    std::atomic<time_point> last_pull_time_{};
    std::string current_process_name_;
    std::string current_application_version_;
    std::string current_window_title_;
    std::string current_url_;
    std::string url_method_;
    std::string url_source_;
    std::atomic<bool> idle_activity_in_front_{false};
    std::atomic<bool> update_check_requested_{false};
    std::atomic<bool> feed_updated_{false};

public:
    // ---- End of the sign-in state section ----

#if defined(WENDLOW_TEST_SEAMS)
    // A new object with every default set, not yet anyone's instance.
    static std::unique_ptr<config> create_for_test();
    // Runs the start-up reading of the settings files on it, as the first
    // instance() does.
    void read_settings_files_for_test() { read_settings_files(); }
    // Makes instance() give this object (nullptr: the process's own again).
    // It must outlive its installation.
    static void set_test_instance(config* instance);
#endif

private:
    friend struct settings_table;  // config.cpp: every setting's key, kind, default and place in the file

    config();

    // Start-up: the settings file, then on a first run base_config.json.
    void read_settings_files();
    void load_members(const DynamicStructure& value);
    DynamicStructure file_form() const;

    // The sign-in state and the identity copies are reset with the settings
    // (set_defaults) and the copies after every load.
    void reset_sign_in_state();
    void clear_identity_copies();

    // The level the debug log applies: the object's setting, or the default
    // while there is no complete object.
    static std::uint32_t debug_log_level_reader();

    template <typename Value>
    Value read_locked(const Value& field) const {
        std::lock_guard<std::recursive_mutex> guard(mutex_);
        return field;
    }
    // A credential set anew (signed in, signed out, changed): a sealed text
    // that could not be read no longer stands in for it.
    void write_credential(const char* key, std::string& field, const std::string& value) {
        std::lock_guard<std::recursive_mutex> guard(mutex_);
        unreadable_credentials_.erase(key);
        field = value;
    }
    template <typename Value>
    void write_locked(Value& field, const Value& value) {
        std::lock_guard<std::recursive_mutex> guard(mutex_);
        field = value;
    }
    template <typename Value>
    void store_locked(std::atomic<Value>& field, Value value) {
        std::lock_guard<std::recursive_mutex> guard(mutex_);
        field.store(value);
    }

    mutable std::recursive_mutex mutex_;
    std::atomic<bool> defaults_set_{false};
    // Set while the start-up reading runs: its log lines use the default level.
    std::atomic<bool> reading_at_start_{false};
    // The settings file existed but could not be opened during start-up: it
    // is not replaced with defaults then.
    bool keep_unopened_settings_file_ = false;

    std::string ux_;
    std::atomic<std::int32_t> feature_channel_{};
    std::string account_key_;
    std::string data_key_;
    // Credentials of the settings file that could not be unprotected (a
    // profile moved to another machine or user, a broken key file), by key:
    // their sealed text is written back as it was, not replaced by the empty
    // value they read as, until the user signs in or out.
    std::map<std::string, std::string> unreadable_credentials_;
    std::string enterprise_team_key_;
    std::atomic<std::int32_t> enterprise_user_mode_{};
    std::string enterprise_feedback_url_;
    std::atomic<bool> enterprise_flag_for_uninstall_{};
    std::atomic<duration> focus_session_default_length_{};
    std::atomic<duration> scan_interval_{};
    std::atomic<duration> scan_partial_split_interval_{};
    std::atomic<bool> partial_scanning_enabled_{};
    std::atomic<duration> push_interval_{};
    std::atomic<duration> push_initial_interval_{};
    std::atomic<duration> pull_interval_{};
    std::atomic<duration> pull_initial_interval_{};
    std::string url_;
    std::string api_url_;
    std::atomic<bool> corporate_network_workaround_{};
    std::atomic<bool> auto_start_{};
    std::atomic<bool> check_updates_{};
    std::atomic<time_point> last_update_check_{};
    std::atomic<time_point> last_successful_send_{};
    std::string proxy_server_;
    std::string proxy_port_;
    std::string proxy_username_;
    std::string proxy_password_hash_;
    std::atomic<bool> proxy_detect_enabled_{};
    std::atomic<bool> logging_enabled_{};
    std::atomic<bool> logging_schedule_enabled_{};
    std::atomic<std::int32_t> logging_scheduled_days_{};
    std::atomic<std::int32_t> logging_scheduled_start_hour_{};
    std::atomic<std::int32_t> logging_scheduled_stop_hour_{};
    std::atomic<time_point> logging_schedule_override_until_{};
    std::atomic<bool> full_urls_enabled_{};
    std::atomic<bool> window_titles_enabled_{};
    std::atomic<bool> whitelist_enabled_{};
    std::vector<std::string> whitelist_;
    std::atomic<std::int32_t> idle_time_start_{};
    std::atomic<std::int32_t> idle_time_away_{};
    std::atomic<std::int32_t> idle_activity_max_away_{};
    std::vector<std::string> idle_activities_;
    std::atomic<bool> offline_time_enabled_{};
    std::atomic<std::int32_t> debug_log_level_{};
    std::atomic<bool> debug_log_send_enabled_{};
    std::atomic<bool> first_time_running_{};
    std::atomic<time_point> paused_until_{};
    std::atomic<bool> pausing_allowed_{};
    std::atomic<bool> quitting_allowed_{};
    std::atomic<bool> goto_dashboard_allowed_{};
    std::atomic<bool> focused_time_allowed_{};
    std::atomic<bool> log_idle_enabled_{};
    std::atomic<std::int32_t> firefox_level_{};
    std::atomic<bool> first_grabber_enabled_{};
    std::atomic<bool> backup_log_{};
    std::atomic<bool> ui_sounds_on_{};
    std::atomic<bool> assistant_always_on_top_{};
    std::atomic<bool> focus_end_notify_{};
    std::atomic<bool> strict_focus_{};
    std::atomic<std::int32_t> strict_focus_upload_{};
    std::atomic<bool> primary_click_opens_menu_{};
    std::string last_version_launched_;
    std::vector<mirrored_account> mirrored_accounts_;

    DynamicStructure browser_support_;
    std::atomic<bool> browser_support_changed_{false};

    std::string status_text_;
    std::atomic<std::uint32_t> status_error_{0};
};

}  // namespace wl
