// The user's diagnostics and the look for a newer client: the fields of the
// troubleshooting window (with a connection test every tenth refresh), the
// support text that the user copies or sends to support, the update check
// every 7 days, and the debug-log level between the settings and the
// window's check boxes.
//
// Nothing shown here, nor sent to support, holds a credential: every held
// key, token, user name and password is redacted from the texts, and an
// address is shown without its query and fragment (they carry tokens).

#include <array>
#include <cstdio>
#include <exception>
#include <limits>
#include <string>
#include <vector>

#include "WLCore/config.h"
#include "WLCore/debug_log.h"
#include "WLCore/folders.h"
#include "WLCore/redaction.h"
#include "WLCore/strings.h"
#include "WLCore/windows_system.h"
#include "WLCore/wl_time.h"
#include "desktop/ui/desktop_ui.h"
#include "desktop/ui/shown_text.h"
#include "network/api.h"
#include "network/network_exceptions.h"
#include "network/request.h"
#include "platform/version.h"
#include "tracking/focus_manager.h"

namespace wl {

namespace {

constexpr duration update_check_period = 604800 * ticks_per_second;  // 7 days
// Support text lines end like this, for the Windows clipboard and mail.
const char* const line_end = "\r\n";
// A field of the troubleshooting window shows no more than this.
constexpr std::size_t field_limit = 1024;

// The debug-log categories of the check boxes, in their order.
constexpr std::array<std::uint32_t, 13> category_bits = {0x2,   0x4,   0x8,   0x10,   0x20,   0x40,  0x80,
                                                        0x100, 0x200, 0x1000, 0x2000, 0x4000, 0x8000};

std::string without_secrets(std::string text, const std::vector<std::string>& secrets) {
    for (const std::string& secret : secrets) text = redact_secret(text, secret);
    return text;
}

std::string shown_field(const std::string& text, const std::vector<std::string>& secrets) {
    return shown_text(without_secrets(text, secrets), field_limit);
}

std::string without_query(const std::string& address) { return address.substr(0, address.find_first_of("?#")); }

bool is_own_process(const std::string& name) {
    return name == "wendlow" || name == "wendlow.exe" || name == "wendlow.app";
}

// The client's own version, in the parts the service's answer has.
WLCore::Network::API::ClientVersion running_version() {
    WLCore::Network::API::ClientVersion version;
    std::sscanf(client_version, "%d.%d.%d.%d", &version.major, &version.minor, &version.revision, &version.build);
    return version;
}

bool is_newer(const WLCore::Network::API::ClientVersion& offered, const WLCore::Network::API::ClientVersion& running) {
    const std::array<std::int32_t, 4> a = {offered.major, offered.minor, offered.revision, offered.build};
    const std::array<std::int32_t, 4> b = {running.major, running.minor, running.revision, running.build};
    return a > b;
}

std::string version_text(const WLCore::Network::API::ClientVersion& version) {
    return std::to_string(version.major) + "." + std::to_string(version.minor) + "." +
           std::to_string(version.revision) + "." + std::to_string(version.build);
}

}  // namespace

void desktop_ui::refresh_troubleshooting() {
    if (!is_troubleshooting_window_visible()) return;
    const double idle = windows_system::get_idle_seconds();
    const std::uint32_t level = static_cast<std::uint32_t>(_config.get_debug_log_level());
    if (level != _shown_debug_log_level) {
        show_debug_log_level();
        on_debug_log_level_changed(level);
        _shown_debug_log_level = level;
    }
    const std::string process = _config.get_current_process_name();
    const std::string title = _config.get_current_window_title();
    const std::string address = _config.get_current_url();
    const std::uint32_t largest = std::numeric_limits<std::uint32_t>::max();
    set_idle_time(idle <= 0 ? 0u : idle >= largest ? largest : static_cast<std::uint32_t>(idle));

    // While the user looks at this window it is the one in front: the
    // fields keep showing the application before it.
    const bool own = is_own_process(process);
    const bool show_all = _troubleshooting_refresh_pending;
    const std::vector<std::string> secrets =
        !own || show_all ? network::held_secrets() : std::vector<std::string>();
    if (!own || show_all) set_url_source(shown_field(_config.get_url_method(), secrets));
    const bool unchanged = title == _shown_window_title && address == _shown_url;
    if ((!unchanged || show_all) && (!own || show_all)) {
        set_debug_log_location(shown_field(debug_log_path(), secrets));
        set_os_user(shown_field(_config.get_os_username(), secrets));
        set_machine_name(shown_field(_config.get_computer_name(), secrets));
        set_app_name(shown_field(process, secrets));
        set_app_version(shown_field(_config.get_current_application_version(), secrets));
        set_window_title(shown_field(title, secrets));
        set_extended_info(shown_field(without_query(address), secrets));
        _shown_window_title = title;
        _shown_url = address;
        _troubleshooting_refresh_pending = false;
    }
    // About every 2.5 s while the window is open.
    if (++_troubleshooting_counter > 9) {
        _troubleshooting_counter = 0;
        set_ssl_status(check_connection_status());
    }
}

void desktop_ui::refresh_help_info() {
    if (_help_text_counter++ < 3) return;
    std::string text;
    try {
        text = build_support_text();
    } catch (const std::exception& error) {
        debug_log::write(std::string("[ui:refresh_help_info] Caught std::exception: ") + error.what(),
                         log_mask::error);
        text = "Error setting help info";
    } catch (...) {
        debug_log::write("[ui:refresh_help_info] Caught unknown exception!", log_mask::error);
        text = "Error setting help info";
    }
    set_support_info(text);
    _help_text_counter = 0;
}

std::string desktop_ui::build_support_text() {
    const time_point now = current_time();
    const auto since = [now](time_point t) { return time_to_simple_string(t) + " (" + duration_to_string(now - t) + ")"; };
    std::string text;
    const auto line = [&text](const std::string& content) {
        text += content;
        text += line_end;
    };
    line("Current Status: " + _config.get_status_text());
    line("Last Successful Send: " + since(_config.get_last_successful_send()));
    line("Application Running Since: " + since(_config.get_application_start_time()) +
         " current: " + time_to_simple_string(now));
    line(std::string("Application Information: ") + client_version + " ev: " +
         time_to_simple_string(_config.get_daemon_start_time()) + " sc: " +
         time_to_simple_string(_config.get_last_scan_time()));
    line("Thread Information:  ps: " + time_to_simple_string(_config.get_last_push_time()) +
         " pl: " + time_to_simple_string(_config.get_last_pull_time()));
    const std::string account_key = _config.get_account_key();
    line(" User Information: " + _config.get_os_username() + "@" + _config.get_computer_name() + " : " +
         (account_key.size() < 11 ? std::string("unset") : account_key.substr(account_key.size() - 5)));
    line("Feature Channel: " + config::feature_channel_to_string(_config.get_feature_channel()));
    FocusManager& focus = FocusManager::instance();
    std::string session = focus.state() == FocusManager::state_running ? "(Enabled)" : "(Disabled)";
    if (const std::optional<time_point> end = focus.endTime()) {
        session += " with " + std::to_string(focus.blockList().size()) + " blocked items until: " +
                   time_to_simple_string(*end);
    }
    line("Focus Session Information: " + session);
    line("Platform Version: " + _config.get_platform_version());
    const std::string source = _config.get_url_source();
    line("URL Source: " + (source.empty() ? std::string("no browser seen yet") : source));
    const std::string access = get_window_title_access();
    if (!access.empty()) line("Window Title Access: " + access);
    return shown_text(without_secrets(text, network::held_secrets()), 8 * shown_text_limit);
}

bool desktop_ui::check_for_updates(bool forced) {
    _config.set_update_check_requested(false);
    const time_point now = current_time();
    if (!forced && (!_config.get_check_updates() || _config.get_last_update_check() >= now - update_check_period)) {
        return false;
    }
    {
        std::lock_guard<std::recursive_mutex> guard(_config.mutex());
        _config.set_last_update_check(now);
        _config.save();
    }
    try {
        const WLCore::Network::API::ClientVersion offered = WLCore::Network::API::get_released_client_version();
        debug_log::write("[ui:check_for_updates] latest version = " + version_text(offered),
                         log_mask::user_interface | log_mask::network);
        if (is_newer(offered, running_version())) {
            // The shell asks the user; an accepted offer goes only through
            // the verified installer (install_update_in_background).
            on_update_check_result(true);
            return true;
        }
        if (forced) on_update_check_result(false);
    } catch (const WLCore::Network::Exception&) {
        debug_log::write("[ui::check_for_updates] Caught WLCore::Network::Exception",
                         log_mask::service | log_mask::network | log_mask::error);
        _config.set_status(get_string("status_error_invalid_response"), true);
        if (forced) {
            show_message_box("Wendlow couldn't check for updates. Please check your internet connection and try again.",
                             "Wendlow Update Check");
        }
    }
    return false;
}

void desktop_ui::show_debug_log_level() {
    const std::uint32_t level = static_cast<std::uint32_t>(_config.get_debug_log_level());
    const auto on = [level](std::size_t category) { return (level & category_bits[category]) != 0; };
    set_log_errors_checked(on(0));
    set_log_warnings_checked(on(1));
    set_log_scan_checked(on(2));
    set_log_debug_checked(on(3));
    set_log_ctor_dtor_checked(on(4));
    set_log_user_interface_checked(on(5));
    set_log_network_checked(on(6));
    set_log_service_checked(on(7));
    set_log_url_capturing_checked(on(8));
    set_log_user1_checked(on(9));
    set_log_user2_checked(on(10));
    set_log_user3_checked(on(11));
    set_log_user4_checked(on(12));
}

void desktop_ui::apply_debug_log_level() {
    const std::array<bool, 13> checked = {
        is_log_errors_checked(),  is_log_warnings_checked(),       is_log_scan_checked(),
        is_log_debug_checked(),   is_log_ctor_dtor_checked(),      is_log_user_interface_checked(),
        is_log_network_checked(), is_log_service_checked(),        is_log_url_capturing_checked(),
        is_log_user1_checked(),   is_log_user2_checked(),          is_log_user3_checked(),
        is_log_user4_checked()};
    std::lock_guard<std::recursive_mutex> guard(_config.mutex());
    std::uint32_t level = static_cast<std::uint32_t>(_config.get_debug_log_level());
    for (std::size_t category = 0; category < category_bits.size(); ++category) {
        level = checked[category] ? level | category_bits[category] : level & ~category_bits[category];
    }
    _config.set_debug_log_level(static_cast<std::int32_t>(level));
    _config.save();
}

}  // namespace wl
