// The Assistant's fallback panel: what each state says, where its controls
// go at each DPI, how it paints, what its commands do, the runtime-missing
// panel's once-a-day rule and the runtime installer run in the background.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "WLCore/wl_utf8.h"
#include "desktop/shell/assistant_panel.h"
#include "network/web_addresses.h"
#include "shell_fixture.h"
#include "support/fakes/fake_process.h"
#include "support/fakes/fake_system_paths.h"
#include "support/temp_folder.h"

namespace wl {
namespace tests {
namespace {

using platform::web_view_status;

TEST(AssistantPanelContentTest, EachStateSaysWhatItMeansAndOffersWhatItCan) {
    const struct {
        std::int32_t state;
        bool signed_in;
        const char* title;
        const char* primary;
        const char* secondary;
        bool download_link;
        bool sign_in_link;
        bool progress;
        bool error_icon;
    } cases[] = {
        {PANEL_RUNTIME_MISSING, true, "Finish setting up the Wendlow Assistant", "Install now", "Not now", false, false,
         false, false},
        {PANEL_RUNTIME_MISSING, false, "Finish setting up the Wendlow Assistant", "Install now", "Not now", false, true,
         false, false},
        {PANEL_RUNTIME_MISSING_NO_INSTALLER, false, "Finish setting up the Wendlow Assistant", "", "Not now", true, true,
         false, false},
        {PANEL_INSTALLING, false, "Installing Microsoft Edge WebView2...", "", "Close", false, false, true, false},
        {PANEL_INSTALL_FAILED, true, "The WebView2 download didn't finish", "Try again", "Not now", true, false, false,
         true},
        {PANEL_STARTING, false, "Starting the Wendlow Assistant...", "", "Close", false, false, true, false},
        {PANEL_START_FAILED, false, "The Assistant couldn't start", "Try again", "Not now", false, true, false, true},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(std::to_string(entry.state) + (entry.signed_in ? " signed in" : " signed out"));
        const panel_content shown = content_for(entry.state, entry.signed_in, "Installer code 0x00000001.");
        EXPECT_EQ(shown.title, entry.title);
        EXPECT_EQ(shown.primary, entry.primary);
        EXPECT_EQ(shown.secondary, entry.secondary);
        EXPECT_EQ(shown.download_link.empty(), !entry.download_link);
        EXPECT_EQ(shown.sign_in_link, entry.sign_in_link ? "Sign in to Wendlow" : "");
        EXPECT_EQ(shown.progress, entry.progress);
        EXPECT_EQ(shown.error_icon, entry.error_icon);
    }
    EXPECT_NE(content_for(PANEL_RUNTIME_MISSING, true, "").body.find("Wendlow is still tracking your time as usual"),
              std::string::npos);
    EXPECT_NE(content_for(PANEL_RUNTIME_MISSING, false, "").body.find("Wendlow isn't tracking until you sign in"),
              std::string::npos);
    EXPECT_NE(content_for(PANEL_START_FAILED, true, "").body.find("Tracking is unaffected."), std::string::npos);
    EXPECT_EQ(content_for(PANEL_INSTALL_FAILED, true, "Installer code 0x00000001.").detail, "Installer code 0x00000001.");
    EXPECT_EQ(content_for(PANEL_HIDDEN, true, "").title, "");
}

TEST(AssistantPanelLayoutTest, LengthsScaleWithTheDpiAndTheFooterHoldsTheButtons) {
    const panel_layout at96 = layout_for(460, 300, 96, true);
    EXPECT_EQ(at96.footer_top, 242);
    EXPECT_EQ(at96.icon, (platform::rect{21, 21, 57, 57}));
    EXPECT_EQ(at96.title, (platform::rect{69, 21, 439, 73}));
    EXPECT_EQ(at96.body.top, 79);
    EXPECT_EQ(at96.detail.top, 151);
    EXPECT_EQ(at96.progress.top, 155);
    EXPECT_EQ(at96.download_link.top, 193);
    EXPECT_EQ(at96.secondary, (platform::rect{319, 257, 439, 285}));
    EXPECT_EQ(at96.primary, (platform::rect{191, 257, 311, 285}));
    EXPECT_EQ(at96.sign_in_link, (platform::rect{21, 262, 21 + 439 - 120 - 21 - 12 - 128, 280}));
    EXPECT_EQ(layout_for(460, 300, 96, false).sign_in_link.width(), 439 - 120 - 21 - 12) << "no primary: wider";

    const panel_layout at144 = layout_for(690, 450, 144, true);
    EXPECT_EQ(at144.primary.width(), 180);
    EXPECT_EQ(at144.primary.height(), 42);
    EXPECT_EQ(at144.icon.width(), 54);
    EXPECT_EQ(at144.footer_top, 450 - 87);
}

// ---- The panel in the window ----

class AssistantPanelTest : public ShellTest {
public:
    AssistantPanelTest() {
        paths.set_executable_path(to_wstr(program.path() + "/wendlow.exe"));
        web_view.set_runtime({web_view_status::success(), ""});
    }
    void with_installer() { program.write_file("MicrosoftEdgeWebview2Setup.exe", "MZ"); }
    const platform::headless_desktop::control_state* control(std::int32_t id) const {
        static platform::headless_desktop::window_state shown;
        shown = *desktop.window(assistant());
        return shown.control(id);
    }
    std::int32_t state() { return shell.assistant().panel_state(); }
    // The installer thread only posts its end: waited for in real time, bounded.
    bool await_install_end() {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (shell.assistant().bootstrapper_running() && std::chrono::steady_clock::now() < limit) {
            desktop.pump();
            std::this_thread::yield();
        }
        return !shell.assistant().bootstrapper_running();
    }

    temp_folder program;
    installed<fake_system_paths> paths;
    installed<fake_process> process;
};

TEST_F(AssistantPanelTest, WithTheInstallerBesideTheProgramItOffersToInstallAndRunsItHiddenAndVerified) {
    sign_in();
    with_installer();
    start();
    ASSERT_EQ(state(), PANEL_RUNTIME_MISSING);
    EXPECT_EQ(control(IDC_PANEL_PRIMARY)->text, "Install now");
    EXPECT_TRUE(control(IDC_PANEL_PRIMARY)->visible);
    EXPECT_TRUE(control(IDC_PANEL_PRIMARY)->default_style);
    EXPECT_EQ(desktop.window(assistant())->default_id, IDC_PANEL_PRIMARY);
    EXPECT_EQ(desktop.window(assistant())->focus, IDC_PANEL_PRIMARY);
    EXPECT_FALSE(control(IDC_PANEL_SIGN_IN_LINK)->visible) << "signed in: no sign-in link";

    process.set_exit_code(0x80040005u);
    ASSERT_TRUE(desktop.click(assistant(), IDC_PANEL_PRIMARY));
    EXPECT_EQ(state(), PANEL_INSTALLING);
    EXPECT_TRUE(control(IDC_PANEL_PROGRESS)->marquee);
    ASSERT_TRUE(await_install_end());
    ASSERT_EQ(process.starts().size(), 1u);
    const fake_process::started_installer started = process.starts()[0];
    EXPECT_TRUE(started.waited);
    std::string windows_path = program.path() + "/MicrosoftEdgeWebview2Setup.exe";
    for (char& c : windows_path) c = c == '/' ? '\\' : c;
    EXPECT_EQ(started.command_line, "\"" + windows_path + "\" /silent /install");
    EXPECT_EQ(state(), PANEL_INSTALL_FAILED);
    EXPECT_EQ(shell.assistant().panel_detail(),
              "Installer code 0x80040005. Wendlow is still tracking your time as usual.");
    EXPECT_EQ(control(IDC_PANEL_TITLE)->text, "The WebView2 download didn't finish");
    EXPECT_TRUE(logged("[windows_ui]WEBVIEW2: bootstrapper failed with code 0x80040005"));

    // Try again, and this time the runtime is there: the Assistant opens.
    process.set_exit_code(0);
    ASSERT_TRUE(desktop.click(assistant(), IDC_PANEL_PRIMARY));
    web_view.set_runtime({web_view_status::success(), "120.0.2210.91"});
    ASSERT_TRUE(await_install_end());
    EXPECT_TRUE(logged("[windows_ui]WEBVIEW2: runtime installed (120.0.2210.91); opening the assistant"));
    EXPECT_EQ(state(), PANEL_STARTING);
    web_view.dispatch_pending();
    desktop.pump();
    EXPECT_EQ(state(), PANEL_HIDDEN);
    EXPECT_TRUE(assistant_visible());
    EXPECT_EQ(web_view.view().navigations.size(), 1u);
}

TEST_F(AssistantPanelTest, AnInstallerThatFailsItsCheckIsNeverRunAndSaysSo) {
    with_installer();
    start();
    platform::installer_start refused;
    refused.reason = "the installer is not signed";
    process.set_start_answer(refused);
    ASSERT_TRUE(desktop.click(assistant(), IDC_PANEL_PRIMARY));
    ASSERT_TRUE(await_install_end());
    EXPECT_EQ(state(), PANEL_INSTALL_FAILED);
    EXPECT_EQ(shell.assistant().panel_detail().rfind("The installer beside Wendlow isn't signed by Microsoft", 0), 0u);
    EXPECT_NE(shell.assistant().panel_detail().find("Wendlow isn't tracking until you sign in"), std::string::npos);

    platform::installer_start failed;
    failed.result = platform::installer_start::outcome::failed;
    failed.error_code = 5;
    process.set_start_answer(failed);
    ASSERT_TRUE(desktop.click(assistant(), IDC_PANEL_PRIMARY));
    ASSERT_TRUE(await_install_end());
    EXPECT_EQ(shell.assistant().panel_detail().rfind("The installer couldn't be started (Windows error 5).", 0), 0u);
}

TEST_F(AssistantPanelTest, WithoutTheInstallerItLinksToTheDownloadAndTheSignInPage) {
    start();
    ASSERT_EQ(state(), PANEL_RUNTIME_MISSING_NO_INSTALLER);
    EXPECT_FALSE(control(IDC_PANEL_PRIMARY)->visible);
    EXPECT_EQ(desktop.window(assistant())->default_id, IDC_PANEL_SECONDARY);
    EXPECT_EQ(control(IDC_PANEL_DOWNLOAD_LINK)->text, "Download and install it manually");
    EXPECT_EQ(control(IDC_PANEL_SIGN_IN_LINK)->text, "Sign in to Wendlow");
    EXPECT_EQ(desktop.cursor_over(assistant(), IDC_PANEL_DOWNLOAD_LINK), platform::cursor_kind::hand);
    EXPECT_EQ(desktop.cursor_over(assistant(), IDC_PANEL_TITLE), platform::cursor_kind::standard);

    ASSERT_TRUE(desktop.click(assistant(), IDC_PANEL_DOWNLOAD_LINK));
    ASSERT_TRUE(desktop.click(assistant(), IDC_PANEL_SIGN_IN_LINK));
    ASSERT_EQ(system_shell.opened().size(), 2u);
    EXPECT_EQ(system_shell.opened()[0].rfind("https://developer.microsoft.com/", 0), 0u);
    EXPECT_EQ(system_shell.opened()[1], activation_page_url());

    // "Not now" only hides the window; the state stays for the next time.
    ASSERT_TRUE(desktop.click(assistant(), IDC_PANEL_SECONDARY));
    EXPECT_FALSE(assistant_visible());
    EXPECT_EQ(state(), PANEL_RUNTIME_MISSING_NO_INSTALLER);
    EXPECT_TRUE(logged("[windows_ui]ASSISTANT: panel dismissed"));
    // Asked for, it is shown again every time.
    shell.show_assistant_window();
    EXPECT_TRUE(assistant_visible());
    EXPECT_FALSE(logged("not repeating"));
}

// A panel shown before the sign-in finished must not go on saying that
// nothing is tracked once it is (nor the other way round).
TEST_F(AssistantPanelTest, ThePanelsTextsFollowASignInAndASignOutWhileItShows) {
    start();
    ASSERT_EQ(state(), PANEL_RUNTIME_MISSING_NO_INSTALLER);
    const auto body = [this] { return control(IDC_PANEL_BODY)->text; };
    EXPECT_NE(body().find("Wendlow isn't tracking until you sign in"), std::string::npos);
    EXPECT_TRUE(control(IDC_PANEL_SIGN_IN_LINK)->visible);

    sign_in();
    shell.assistant().follow_sign_in();
    EXPECT_NE(body().find("Wendlow is still tracking your time as usual"), std::string::npos);
    EXPECT_EQ(state(), PANEL_RUNTIME_MISSING_NO_INSTALLER);

    settings().set_account_key(std::string());
    settings().set_data_key(std::string());
    shell.assistant().follow_sign_in();
    EXPECT_NE(body().find("Wendlow isn't tracking until you sign in"), std::string::npos);
}

TEST_F(AssistantPanelTest, OnItsOwnTheRuntimeMissingPanelComesAtMostOnceADay) {
    sign_in();
    start();
    ASSERT_EQ(state(), PANEL_RUNTIME_MISSING_NO_INSTALLER);
    ASSERT_TRUE(desktop.click(assistant(), IDC_PANEL_SECONDARY));
    // The window is made anew (as after it was lost): its own check finds
    // the runtime still missing within the day.
    platform::current_dialogs().destroy_window(assistant());
    ASSERT_TRUE(shell.assistant().create());
    desktop.pump();
    EXPECT_TRUE(logged("[windows_ui]WEBVIEW2: runtime missing; prompt already shown in the last day of this session, "
                       "not repeating"));

    clock.advance_seconds(86400);
    platform::current_dialogs().destroy_window(assistant());
    ASSERT_TRUE(shell.assistant().create());
    desktop.pump();
    EXPECT_EQ(times_logged("not repeating"), 1u) << "a day later it is shown again";
}

TEST_F(AssistantPanelTest, TryAgainAfterAFailedStartMakesTheEnvironmentAnew) {
    sign_in();
    web_view.set_runtime({web_view_status::success(), "120.0"});
    web_view.set_environment_answer({web_view_status::success(), web_view_status::failure(0x80004005)});
    start();
    ASSERT_EQ(state(), PANEL_START_FAILED);
    web_view.set_environment_answer({web_view_status::success(), web_view_status::success()});
    ASSERT_TRUE(desktop.click(assistant(), IDC_PANEL_PRIMARY));
    EXPECT_EQ(state(), PANEL_STARTING);
    web_view.dispatch_pending();
    desktop.pump();
    EXPECT_EQ(web_view.user_data_folders().size(), 2u);
    EXPECT_EQ(state(), PANEL_HIDDEN);
    EXPECT_TRUE(shell.assistant().webview_ready());
}

TEST_F(AssistantPanelTest, ItPaintsItsSchemeAndRemakesItsFontsAtANewDpi) {
    start();
    const auto fills = desktop.erase_background(assistant());
    ASSERT_TRUE(fills);
    ASSERT_EQ(fills->size(), 3u);
    EXPECT_EQ(desktop.brush_colour((*fills)[0].brush), (platform::colour{253, 253, 253}));
    EXPECT_EQ(desktop.brush_colour((*fills)[1].brush), (platform::colour{240, 240, 240}));
    EXPECT_EQ((*fills)[1].area.top, 300 - 58);
    EXPECT_EQ((*fills)[2].solid, (platform::colour{223, 223, 223}));
    EXPECT_EQ((*fills)[2].area.height(), 1);
    const auto title = desktop.control_colour(assistant(), IDC_PANEL_TITLE);
    ASSERT_TRUE(title);
    EXPECT_EQ(title->text, (platform::colour{0, 51, 153}));
    const auto sign_in_link = desktop.control_colour(assistant(), IDC_PANEL_SIGN_IN_LINK);
    ASSERT_TRUE(sign_in_link);
    EXPECT_EQ(desktop.brush_colour(sign_in_link->background), (platform::colour{240, 240, 240})) << "in the footer";

    shell.set_assistant_dark_mode(true);
    EXPECT_EQ(desktop.control_colour(assistant(), IDC_PANEL_BODY)->text, (platform::colour{230, 230, 230}));
    EXPECT_EQ(desktop.brush_colour((*desktop.erase_background(assistant()))[0].brush), (platform::colour{10, 10, 10}));

    desktop.change_dpi(assistant(), 144, std::nullopt);
    desktop.pump();
    const auto font = desktop.font(control(IDC_PANEL_TITLE)->font);
    ASSERT_TRUE(font);
    EXPECT_EQ(font->dpi, 144u);
    EXPECT_EQ(font->points, 12);
    EXPECT_EQ(control(IDC_PANEL_SECONDARY)->bounds.width(), 180);
    EXPECT_EQ(control(IDC_PANEL_SECONDARY)->bounds.height(), 42);
    EXPECT_EQ(desktop.font(control(IDC_PANEL_SIGN_IN_LINK)->font)->underline, true);

    // The window goes: nothing it drew with stays behind.
    shell.quit();
    EXPECT_EQ(desktop.live_fonts(), 0u);
    EXPECT_EQ(desktop.live_brushes(), 0u);
    EXPECT_EQ(desktop.live_icons(), 0u);
}

}  // namespace
}  // namespace tests
}  // namespace wl
