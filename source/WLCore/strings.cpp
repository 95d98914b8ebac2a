#include "WLCore/strings.h"

#include <map>

// The addresses named in some texts are build settings (WLCore/CMakeLists.txt),
// the same that give the default host settings.

namespace wl {

namespace {

const char placeholder[] = "%$%";
constexpr std::size_t placeholder_length = sizeof placeholder - 1;

// Built once, on first use, by the thread-safe initialisation of a local
// static; afterwards it is only read, from any thread, without a lock.
const std::map<std::string, std::string>& string_table() {
    static const std::map<std::string, std::string> table = {
        {"status_message_awaiting_activation", "Waiting for you to Activate"},
        {"status_message_activating", "Activating this computer..."},
        {"status_message_activation_registering", "Registering computer..."},
        {"status_message_activation_verifying", "Verifying this computer..."},
        {"status_message_activation_verifying_page", "Opening verification page..."},
        {"status_message_activation_verifying_wait", "Waiting for you to verify on the webpage..."},
        {"status_message_activation_verifying_success", "Verification successful!"},
        {"status_message_activation_incomplete", "This computer has not yet been activated.  Enter your activation information and click Activate."},
        {"status_message_activation_invalid_email", "Missing or bad email"},
        {"status_message_activation_invalid_password", "Missing or invalid password"},
        {"status_message_activation_cancelled", "Activation cancelled on website. Please try again."},
        {"status_message_activation_timeout", "Activation timed out. Please try again."},
        {"status_message_activation_finishing", "Activation successful! Finishing up..."},
        {"status_message_activation_finished", "Wendlow has been activated."},
        {"status_message_activation_success", "Activation Successful. Awaiting status update. This typically takes less than 3 minutes."},
        {"status_message_fatal_error", "Fatal error encountered! Wendlow may need to be restarted or re-installed. If this problem persists, go to " WENDLOW_HELP_SITE_ADDRESS},
        {"status_message_corrupt_config", "Error reading configuration - resetting to default"},
        {"status_message_update_successful", "Checking for updates successful. Finishing up..."},
        {"status_message_is_paused", "Wendlow is paused or not enabled due to a logging schedule."},
        {"status_message_was_paused", "Wendlow is now logging, status will update shortly."},
        {"status_message_disabled_by_admin", "Wendlow has been disabled by the account administrator."},
        {"status_message_sent_data_at", "Successfully sent data at %$%"},
        {"status_message_reactivating", "Reactivating this computer..."},
        {"status_message_reactivation_success", "Reactivation successful!"},
        {"status_error_contact_support", "Problem sending log data, please contact Wendlow Support."},
        {"status_error_servers_unavailable", "Servers unavailable - we'll be back shortly. None of your data will be lost."},
        {"status_error_internet_unavailable", "Unable to connect to the internet. No data will be lost, we'll try again in 3 to 30 min."},
        {"status_error_proxy_settings", "Proxy Error! Check proxy settings (https://" WENDLOW_WEB_HOST "/proxy for help)"},
        {"status_error_connection_timeout", "Connection timeout to the Wendlow servers. This could indicate a Proxy or Firewall configuration problem."},
        {"status_error_firewall_blocking", "Could not connect to the Wendlow servers. Your Firewall hardware or software is likely blocking Wendlow."},
        {"status_error_unable_to_resolve", "Unable to resolve " WENDLOW_SERVICE_DOMAIN ". Potential DNS issue."},
        {"status_error_invalid_response", "Invalid response while communicating with the Wendlow server."},
        {"status_error_unhandled_error", "Problem with network, please contact Wendlow Support."},
        {"status_error_invalid_wlcode", "Server reporting: %$%"},
        {"menu_item_help", "Help..."},
        {"menu_item_dashboard", "Go to Dashboard..."},
        {"menu_item_reports", "Reports"},
        {"menu_item_report_activities", "Activities"},
        {"menu_item_report_categories", "Categories"},
        {"menu_item_report_productivity", "Productivity"},
        {"menu_item_report_highlights", "Highlights"},
        {"menu_item_report_organization", "Your Organization"},
        {"menu_item_goals_and_alerts", "Goals & Alerts..."},
        {"menu_item_focus", "Start Hushblock"},
        {"menu_item_focus_15", "For 15 minutes"},
        {"menu_item_focus_30", "For 30 minutes"},
        {"menu_item_focus_60", "For 1 hour"},
        {"menu_item_focus_120", "For 2 hours"},
        {"menu_item_focus_tomorrow", "Until tomorrow"},
        {"menu_item_focus_custom", "Custom..."},
        {"menu_item_preferences", "Preferences"},
        {"menu_item_preferences_account_settings", "Account & billing settings..."},
        {"menu_item_preferences_privacy_settings", "Privacy & schedule settings..."},
        {"menu_item_preferences_proxy_settings", "Proxy settings for this device"},
        {"menu_item_preferences_sign_out", "Sign out this device"},
        {"menu_item_focus_time", "Start Hushblock..."},
        {"menu_item_focused_mode", "Focused Mode"},
        {"menu_item_focused_minutes_left", "Focused for %$% minutes"},
        {"menu_item_pause", "Pause"},
        {"menu_item_pause_15", "Pause for 15 minutes"},
        {"menu_item_pause_60", "Pause for 1 hour"},
        {"menu_item_pause_tomorrow", "Pause until tomorrow"},
        {"menu_item_pause_info_minutes_left", "Paused for %$% minutes"},
        {"menu_item_pause_info_tomorrow", "Paused until midnight"},
        {"menu_item_unpause", "Unpause"},
        {"menu_item_startup", "Start at Login"},
        {"menu_item_updates", "Check for Updates..."},
        {"menu_item_quit", "Quit Wendlow"},
        {"menu_item_enterprise_logging_on", "Activity Logging: On"},
        {"menu_item_enterprise_logging_off", "Activity Logging: Off"},
        {"menu_item_enterprise_logging_paused", "Activity Logging: Paused"},
        {"menu_item_enterprise_start_reporting", "Start Wendlow..."},
        {"menu_item_enterprise_stop_reporting", "Stop Wendlow..."},
        {"menu_item_enterprise_personal_reports", "Turn On Personal Reports..."},
        {"menu_item_enterprise_learn_more", "Learn More..."},
        {"menu_item_enterprise_feedback", "Feedback..."},
        {"download_extension_title", "Wendlow Browser Extension"},
        {"download_extension_promt", "A Wendlow browser extension is needed to collect website information from your browser.  Click OK to download now."},
        {"hushblock_alert_started_for", "Focus session started for %$% minutes."},
        {"hushblock_alert_until_midnight", "Focus session started until midnight."},
        {"hushblock_alert_error_paused", "Focus not started because Wendlow is paused."},
        {"hushblock_window_focus_for", "Focus for"},
        {"hushblock_window_minutes", "minutes"},
        {"hushblock_window_description", "to configure your blocking settings."},
        {"hushblock_window_description_link", "Click here"},
        {"alert_message_pause_ended", "Wendlow is now unpaused."},
        {"alert_message_update_needs_admin", "A Wendlow update is available, but this copy was installed for all users and needs an administrator to update it. Please ask your IT team to install the latest version."},
    };
    return table;
}

}  // namespace

std::string get_string(const std::string& key) {
    const auto& table = string_table();
    const auto found = table.find(key);
    return found == table.end() ? key : found->second;
}

std::string format_string(const std::string& key, const std::string& a, const std::string& b, const std::string& c) {
    const std::string text = get_string(key);
    const std::string* const arguments[] = {&a, &b, &c};
    std::string result;
    std::size_t from = 0;
    for (const std::string* argument : arguments) {
        const std::size_t found = text.find(placeholder, from);
        if (found == std::string::npos) {
            break;
        }
        result.append(text, from, found - from);
        result += *argument;
        from = found + placeholder_length;
    }
    // The rest, unchanged: all of a text without placeholders, and a fourth
    // placeholder stays as it is.
    result.append(text, from, std::string::npos);
    return result;
}

#if defined(WENDLOW_TEST_SEAMS)
namespace tests {
std::size_t string_table_size() {
    return string_table().size();
}
}  // namespace tests
#endif

}  // namespace wl
