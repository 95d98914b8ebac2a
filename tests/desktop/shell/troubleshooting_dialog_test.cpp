// The troubleshooting dialog on the fake desktop: made once and shown again,
// its fields filled (outside text repaired and bounded), the debug log's
// check boxes in both directions, the tray-click radio buttons, and its
// buttons: the clipboard, the support page, the data folder and the debug
// log's upload, which runs off the UI thread and ends in a box.

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "WLCore/folders.h"
#include "network/web_addresses.h"
#include "shell_fixture.h"

namespace wl {
namespace tests {
namespace {

class TroubleshootingTest : public ShellTest {
public:
    void open() {
        shell.show_troubleshooting_window();
        ASSERT_TRUE(help());
    }
    std::string text_of(std::int32_t id) { return desktop.window(help())->control(id)->text; }
    bool checked(std::int32_t id) { return desktop.window(help())->control(id)->checked; }
    bool enabled(std::int32_t id) { return desktop.window(help())->control(id)->enabled; }
};

TEST_F(TroubleshootingTest, OpensTopMostWithItsBoxesFromTheLevelAndASecondRequestShowsTheSameWindow) {
    sign_in();
    settings().set_debug_log_level(0x1 | 0x2 | 0x40 | 0x2000);
    settings().set_primary_click_opens_menu(true);
    start();
    open();
    const auto window = desktop.window(help());
    EXPECT_TRUE(window->visible);
    EXPECT_TRUE(window->top_most);
    EXPECT_EQ(window->caption, "Wendlow Troubleshooting");
    EXPECT_EQ(window->icon_resource, static_cast<std::uint32_t>(IDI_WENDLOW));
    EXPECT_EQ(desktop.active_window(), help());
    EXPECT_TRUE(checked(IDC_LOG_ERRORS));
    EXPECT_TRUE(checked(IDC_LOG_USER_INTERFACE));
    EXPECT_TRUE(checked(IDC_LOG_USER2));
    EXPECT_FALSE(checked(IDC_LOG_WARNINGS));
    EXPECT_FALSE(checked(IDC_LOG_USER1));
    EXPECT_TRUE(checked(IDC_CLICK_OPENS_MENU));
    EXPECT_FALSE(checked(IDC_CLICK_OPENS_ASSISTANT));
    EXPECT_EQ(text_of(IDC_DEBUG_LOG_LOCATION), debug_log_path());
    EXPECT_TRUE(enabled(IDC_SEND_DEBUG_LOG));

    desktop.send_close(help());
    EXPECT_FALSE(shell.is_troubleshooting_window_visible()) << "closed: hidden";
    open();
    EXPECT_TRUE(shell.is_troubleshooting_window_visible());
    EXPECT_EQ(desktop.windows().size(), 2u) << "the same dialog again";
    EXPECT_TRUE(logged("[windows_ui:create_dialog_help] HelpWindow already exists: 0x"));
    EXPECT_TRUE(logged("[windows_ui:help]WM_CLOSE"));
}

TEST_F(TroubleshootingTest, SignedOutSendDebugLogIsDisabled) {
    start();
    open();
    EXPECT_FALSE(enabled(IDC_SEND_DEBUG_LOG));
}

TEST_F(TroubleshootingTest, TheTickFillsTheFieldsWithRepairedBoundedText) {
    sign_in();
    start();
    open();
    settings().set_current_window_title("Caf\xC3\xA9 \xff menu " + std::string(10000, 'x'));
    settings().set_current_process_name("firefox.exe");
    shell.refresh_troubleshooting();
    const std::string title = text_of(IDC_WINDOW_TITLE);
    const std::string repaired = "Caf\xC3\xA9 \xEF\xBF\xBD menu";
    EXPECT_EQ(title.compare(0, repaired.size(), repaired), 0) << title.substr(0, 20);
    EXPECT_LE(title.size(), troubleshooting_dialog::field_limit);
    EXPECT_EQ(text_of(IDC_APP_NAME), "firefox.exe");
    shell.set_idle_time(42);
    EXPECT_EQ(text_of(IDC_IDLE_TIME), "42");
    shell.set_support_info("Current Status: ok\r\nUser: zo\xC3\xAB");
    EXPECT_EQ(text_of(IDC_SUPPORT_INFO), "Current Status: ok\r\nUser: zo\xC3\xAB");
}

TEST_F(TroubleshootingTest, ACheckBoxChangesOnlyItsBitAndSavesAtOnce) {
    sign_in();
    settings().set_debug_log_level(0x1 | 0x2 | 0x800 | 0x10000);
    start();
    open();
    ASSERT_TRUE(desktop.click(help(), IDC_LOG_ERRORS));
    EXPECT_EQ(settings().get_debug_log_level(), 0x1 | 0x800 | 0x10000) << "bits outside the boxes keep their value";
    ASSERT_TRUE(desktop.click(help(), IDC_LOG_NETWORK));
    EXPECT_EQ(settings().get_debug_log_level(), 0x1 | 0x80 | 0x800 | 0x10000);
    const config& saved = guard.restart();
    EXPECT_EQ(saved.get_debug_log_level(), 0x1 | 0x80 | 0x800 | 0x10000);
}

TEST_F(TroubleshootingTest, TheRadioButtonsSetWhatAClickOnTheIconDoesOnlyWhenItChanges) {
    sign_in();
    start();
    open();
    ASSERT_TRUE(desktop.click(help(), IDC_CLICK_OPENS_ASSISTANT));
    EXPECT_FALSE(logged("menu_primary_click_changed")) << "already chosen: no event";
    ASSERT_TRUE(desktop.click(help(), IDC_CLICK_OPENS_MENU));
    EXPECT_TRUE(settings().get_primary_click_opens_menu());
    EXPECT_TRUE(logged("[client_events::record] menu_primary_click_changed {\"primary_click_opens\":\"menu\"}"));
}

TEST_F(TroubleshootingTest, TheButtonsCopyOpenTheSupportPageAndTheDataFolder) {
    sign_in();
    start();
    open();
    shell.set_support_info("Status: ok \xE2\x80\x94 zo\xC3\xAB");
    ASSERT_TRUE(desktop.click(help(), IDC_COPY_TO_CLIPBOARD));
    EXPECT_EQ(system_shell.clipboard(), std::optional<std::string>("Status: ok \xE2\x80\x94 zo\xC3\xAB"));
    shell.set_support_info("");
    ASSERT_TRUE(desktop.click(help(), IDC_COPY_TO_CLIPBOARD));
    EXPECT_EQ(system_shell.clipboard(), std::optional<std::string>(""));

    shell.set_support_info("Status: ok");
    ASSERT_TRUE(desktop.click(help(), IDC_CONTACT_SUPPORT));
    EXPECT_EQ(system_shell.opened(), std::vector<std::string>{quickhelp_url("Status: ok")});
    ASSERT_TRUE(desktop.click(help(), IDC_OPEN_CONFIG_DIRECTORY));
    EXPECT_FALSE(shell.is_troubleshooting_window_visible());
    EXPECT_EQ(system_shell.folders(), std::vector<std::string>{data_folder()});
}

TEST_F(TroubleshootingTest, SendingTheDebugLogRunsInTheBackgroundAndEndsInABox) {
    sign_in();
    start();
    open();
    ASSERT_TRUE(desktop.click(help(), IDC_SEND_DEBUG_LOG));
    EXPECT_FALSE(enabled(IDC_SEND_DEBUG_LOG)) << "no second send while one runs";
    ASSERT_TRUE(shell.finish_background_work(std::chrono::seconds(30)));
    desktop.pump();
    const auto boxes = system_shell.boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "");
    // No service listens here: the upload fails.
    EXPECT_EQ(boxes[0].text,
              "There was a problem sending the debug log server. The location of the debug log is displayed on the "
              "diagnostics window. You can attach the file to a support ticket.");
    EXPECT_TRUE(enabled(IDC_SEND_DEBUG_LOG));

    desktop.post(help(), WM_DEBUG_LOG_SENT, 1);
    desktop.pump();
    EXPECT_EQ(system_shell.boxes().back().text, "Debug log was successfully received by the server.");
}

TEST_F(TroubleshootingTest, EnterIsLoggedAndEscClosesIt) {
    sign_in();
    start();
    open();
    desktop.send(help(), platform::message_number::key_down, platform::key_code::enter, 0);
    EXPECT_TRUE(logged("[windows_ui:help]Return Pressed"));
    EXPECT_TRUE(shell.is_troubleshooting_window_visible());
    desktop.command(help(), platform::cancel_id);
    EXPECT_FALSE(shell.is_troubleshooting_window_visible());
}

}  // namespace
}  // namespace tests
}  // namespace wl
