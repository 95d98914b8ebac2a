#include "WLCore/strings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace wl {
namespace {

struct string_row {
    const char* key;
    const char* text;
};

// Every entry whose text is fixed; the three that name an address of the
// build are checked separately.
const std::vector<string_row>& fixed_rows() {
    static const std::vector<string_row> rows = {
        {"status_message_awaiting_activation", "Waiting for you to Activate"},
        {"status_message_activating", "Activating this computer..."},
        {"status_message_activation_registering", "Registering computer..."},
        {"status_message_activation_verifying", "Verifying this computer..."},
        {"status_message_activation_verifying_page", "Opening verification page..."},
        {"status_message_activation_verifying_wait", "Waiting for you to verify on the webpage..."},
        {"status_message_activation_verifying_success", "Verification successful!"},
        {"status_message_activation_incomplete",
         "This computer has not yet been activated.  Enter your activation information and click Activate."},
        {"status_message_activation_invalid_email", "Missing or bad email"},
        {"status_message_activation_invalid_password", "Missing or invalid password"},
        {"status_message_activation_cancelled", "Activation cancelled on website. Please try again."},
        {"status_message_activation_timeout", "Activation timed out. Please try again."},
        {"status_message_activation_finishing", "Activation successful! Finishing up..."},
        {"status_message_activation_finished", "Wendlow has been activated."},
        {"status_message_activation_success",
         "Activation Successful. Awaiting status update. This typically takes less than 3 minutes."},
        {"status_message_corrupt_config", "Error reading configuration - resetting to default"},
        {"status_message_update_successful", "Checking for updates successful. Finishing up..."},
        {"status_message_is_paused", "Wendlow is paused or not enabled due to a logging schedule."},
        {"status_message_was_paused", "Wendlow is now logging, status will update shortly."},
        {"status_message_disabled_by_admin", "Wendlow has been disabled by the account administrator."},
        {"status_message_sent_data_at", "Successfully sent data at %$%"},
        {"status_message_reactivating", "Reactivating this computer..."},
        {"status_message_reactivation_success", "Reactivation successful!"},
        {"status_error_contact_support", "Problem sending log data, please contact Wendlow Support."},
        {"status_error_servers_unavailable",
         "Servers unavailable - we'll be back shortly. None of your data will be lost."},
        {"status_error_internet_unavailable",
         "Unable to connect to the internet. No data will be lost, we'll try again in 3 to 30 min."},
        {"status_error_connection_timeout",
         "Connection timeout to the Wendlow servers. This could indicate a Proxy or Firewall configuration problem."},
        {"status_error_firewall_blocking",
         "Could not connect to the Wendlow servers. Your Firewall hardware or software is likely blocking Wendlow."},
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
        {"download_extension_promt",
         "A Wendlow browser extension is needed to collect website information from your browser.  Click OK to "
         "download now."},
        {"hushblock_alert_started_for", "Focus session started for %$% minutes."},
        {"hushblock_alert_until_midnight", "Focus session started until midnight."},
        {"hushblock_alert_error_paused", "Focus not started because Wendlow is paused."},
        {"hushblock_window_focus_for", "Focus for"},
        {"hushblock_window_minutes", "minutes"},
        {"hushblock_window_description", "to configure your blocking settings."},
        {"hushblock_window_description_link", "Click here"},
        {"alert_message_pause_ended", "Wendlow is now unpaused."},
        {"alert_message_update_needs_admin",
         "A Wendlow update is available, but this copy was installed for all users and needs an administrator to "
         "update it. Please ask your IT team to install the latest version."},
    };
    return rows;
}

bool starts_with(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

bool ends_with(const std::string& text, const std::string& suffix) {
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

TEST(StringTable, EveryFixedEntry) {
    for (const string_row& row : fixed_rows()) {
        EXPECT_EQ(get_string(row.key), row.text) << row.key;
    }
}

TEST(StringTable, EntriesThatNameAnAddress) {
    const std::string fatal = get_string("status_message_fatal_error");
    EXPECT_TRUE(starts_with(fatal,
                            "Fatal error encountered! Wendlow may need to be restarted or re-installed. If this problem "
                            "persists, go to https://"))
        << fatal;

    const std::string proxy = get_string("status_error_proxy_settings");
    EXPECT_TRUE(starts_with(proxy, "Proxy Error! Check proxy settings (https://")) << proxy;
    EXPECT_TRUE(ends_with(proxy, "/proxy for help)")) << proxy;

    const std::string resolve = get_string("status_error_unable_to_resolve");
    EXPECT_TRUE(starts_with(resolve, "Unable to resolve ")) << resolve;
    EXPECT_TRUE(ends_with(resolve, ". Potential DNS issue.")) << resolve;
    EXPECT_GT(resolve.size(), std::string("Unable to resolve . Potential DNS issue.").size());
}

#if defined(WENDLOW_TEST_SEAMS)
TEST(StringTable, HoldsExactlyTheTableRows) {
    EXPECT_EQ(fixed_rows().size() + 3, 87u);
    EXPECT_EQ(tests::string_table_size(), 87u);
}
#endif

TEST(StringTable, UnknownKeyGivesTheKey) {
    EXPECT_EQ(get_string("no_such_key"), "no_such_key");
    EXPECT_EQ(get_string(""), "");
    EXPECT_EQ(get_string("MENU_ITEM_QUIT"), "MENU_ITEM_QUIT");
    EXPECT_EQ(get_string("menu_item_quit "), "menu_item_quit ");
}

// The result must outlive the caller's temporary key.
TEST(StringTable, ResultOutlivesATemporaryKey) {
    std::string result = get_string(std::string("unknown_") + std::string(40, 'k'));
    EXPECT_EQ(result, "unknown_" + std::string(40, 'k'));
    const std::string text = get_string(std::string("menu_item_") + "quit");
    EXPECT_EQ(text, "Quit Wendlow");
}

struct format_row {
    const char* name;
    const char* key;
    const char* a;
    const char* b;
    const char* c;
    const char* expected;
};

TEST(FormatString, Table) {
    const std::vector<format_row> rows = {
        {"upload time", "status_message_sent_data_at", "2024-Mar-05 14:07:09", "", "",
         "Successfully sent data at 2024-Mar-05 14:07:09"},
        {"pause minutes", "menu_item_pause_info_minutes_left", "12", "", "", "Paused for 12 minutes"},
        {"service code", "status_error_invalid_wlcode", "7", "", "", "Server reporting: 7"},
        {"focus minutes", "hushblock_alert_started_for", "25", "ignored", "ignored",
         "Focus session started for 25 minutes."},
        {"empty argument", "menu_item_focused_minutes_left", "", "", "", "Focused for  minutes"},
        {"no placeholder", "menu_item_quit", "x", "y", "z", "Quit Wendlow"},
        {"unknown key without placeholder", "no_such_key", "x", "", "", "no_such_key"},
        {"placeholder in an argument stays", "status_error_invalid_wlcode", "%$%", "b", "c", "Server reporting: %$%"},
        {"three and a fourth", "%$%-%$%-%$%-%$%", "a", "b", "c", "a-b-c-%$%"},
        {"two placeholders", "<%$%|%$%>", "a", "b", "c", "<a|b>"},
        {"adjacent placeholders", "%$%%$%%$%", "1", "2", "3", "123"},
        {"placeholder only", "%$%", "whole", "", "", "whole"},
        {"broken token", "%$ %$%", "a", "", "", "%$ a"},
        {"overlapping percent signs", "%$%$%", "a", "b", "", "a$%"},
    };
    for (const format_row& row : rows) {
        EXPECT_EQ(format_string(row.key, row.a, row.b, row.c), row.expected) << row.name;
    }
}

TEST(FormatString, OmittedArgumentsAreEmpty) {
    EXPECT_EQ(format_string("status_message_sent_data_at", "now"), "Successfully sent data at now");
    EXPECT_EQ(format_string("%$%/%$%", "a"), "a/");
}

#if GTEST_HAS_DEATH_TEST
// Run in a fresh copy of the program, so the table is really built by the
// two racing first calls.
TEST(StringTableFirstUse, TwoThreadsAtOnceBothGetTheText) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::string first;
            std::string second;
            std::thread one([&first] { first = get_string("menu_item_quit"); });
            std::thread two([&second] { second = format_string("menu_item_pause_info_minutes_left", "5"); });
            one.join();
            two.join();
            bool good = first == "Quit Wendlow" && second == "Paused for 5 minutes";
#if defined(WENDLOW_TEST_SEAMS)
            good = good && tests::string_table_size() == 87;
#endif
            std::exit(good ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}
#endif

}  // namespace
}  // namespace wl
