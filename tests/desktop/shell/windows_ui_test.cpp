// wl::windows_ui on the fake desktop: the message loop's ends (a quit code,
// quit(), a stop request), the message and confirm boxes with the update
// offer, opening addresses with the shell's five attempts and their log
// lines (and from another thread only through the UI thread), folders, and
// the session's end, which saves every row before the window answers.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "WLCore/filesystem.h"
#include "WLCore/folders.h"
#include "desktop/ui/assistant_bridge.h"
#include "network/request.h"
#include "shell_fixture.h"
#include "support/mock_service.h"
#include "tracking/activities_manager.h"
#include "tracking/daemon.h"
#include "tracking/logger.h"

namespace wl {
namespace tests {
namespace {

TEST_F(ShellTest, TheLoopEndsWithAQuitCodeWithQuitsZeroAndAtAStopRequest) {
    sign_in();
    start();
    platform::current_message_loop().post_quit(7);
    EXPECT_EQ(shell.run(), 7);

    stops.request("Ctrl+C");
    EXPECT_EQ(shell.run(), 0);
    EXPECT_TRUE(logged("[windows_ui] stop requested (Ctrl+C); leaving the message loop"));
}

TEST_F(ShellTest, QuitDestroysTheAssistantWindowAndEndsTheLoopWithZero) {
    sign_in();
    start();
    shell.quit();
    EXPECT_FALSE(desktop.find_window(IDD_ASSISTANT));
    EXPECT_EQ(shell.run(), 0);
}

TEST_F(ShellTest, WithoutTheAssistantWindowTheLoopReturnsAtOnce) {
    EXPECT_EQ(shell.run(), 0) << "InitInstance never ran";
}

TEST_F(ShellTest, TheLoopTicksEvery250MillisecondsAndRunsWhatIsPosted) {
    sign_in();
    start();
    // A tick that shows the Assistant, then a posted quit once it was seen.
    ui_event show;
    show.kind = UI_EVENT_SHOW_ASSISTANT;
    shell.queue_event(show);
    std::thread user([&] {
        for (int spin = 0; spin < 2000 && !assistant_visible(); ++spin) {
            clock.advance(std::chrono::milliseconds(250));
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        desktop.post(assistant(), platform::message_number::null);
        platform::current_message_loop().post_quit(3);
    });
    EXPECT_EQ(shell.run(), 3);
    user.join();
    EXPECT_TRUE(assistant_visible());
}

TEST_F(ShellTest, BoxesAreShownWithTheirTextsAndTheUpdateOfferInstallsOnlyWhenAccepted) {
    start();
    shell.on_update_check_result(false);
    system_shell.answer_confirm_boxes({false});
    shell.on_update_check_result(true);
    const auto boxes = system_shell.boxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_FALSE(boxes[0].confirm);
    EXPECT_EQ(boxes[0].text, "You are already running the most recent version of Wendlow.");
    EXPECT_EQ(boxes[0].caption, "Wendlow Update Check");
    EXPECT_TRUE(boxes[1].confirm);
    EXPECT_EQ(boxes[1].text,
              "There is an update of Wendlow available.  Click OK to apply the update and automatically restart "
              "Wendlow.");
    EXPECT_TRUE(shell.finish_background_work(std::chrono::seconds(30)));
    EXPECT_FALSE(logged("[windows_system::get_update]")) << "cancelled: nothing is downloaded";

    // Outside text reaches a box repaired.
    shell.show_message_box("bad \xff byte", "");
    EXPECT_EQ(system_shell.boxes().back().text, "bad \xEF\xBF\xBD byte");
}

TEST_F(ShellTest, AnAddressTheFirstAttemptOpensMakesOneCallAndLogsOneSuccessWithoutItsQuery) {
    start();
    shell.ux_open_url("https://app.wendlow.example/dashboard?token=secret-1");
    EXPECT_EQ(system_shell.opened(), std::vector<std::string>{"https://app.wendlow.example/dashboard?token=secret-1"});
    EXPECT_EQ(times_logged("success with attempt"), 1u);
    EXPECT_TRUE(logged(":20:[windows_ui:ux_open_url]url = https://app.wendlow.example/dashboard   success with "
                       "attempt : open with empty param\n"));
    EXPECT_TRUE(logged(":20:[windows_ui:ux_open_url] coinitialize succeeded\n"));
    EXPECT_FALSE(logged("secret-1"));
}

TEST_F(ShellTest, EachFailedAttemptIsLoggedBeforeTheNextOne) {
    start();
    system_shell.set_attempt_results({2, 5, 42}, "Access is denied.");
    system_shell.set_com_result(-2147417850);  // RPC_E_CHANGED_MODE
    shell.ux_open_url("https://app.wendlow.example/");
    const std::string log = guard.log_text();
    const std::vector<std::string> in_order = {
        "[windows_ui:ux_open_url] coinitialize failed with hresult: -2147417850\n",
        "[windows_ui:ux_open_url]url = https://app.wendlow.example/   failed with:\n",
        "\tShellExecute return = 2\n",
        "\tGetLastErrorAsString() = Access is denied.\n",
        "\tAttempting: open with empty param\n",
        "\tShellExecute return = 5\n",
        "\tAttempting: open with null param\n",
        "[windows_ui:ux_open_url]url = https://app.wendlow.example/   success with attempt : rundll32 with empty param\n",
    };
    std::size_t at = 0;
    for (const std::string& line : in_order) {
        const std::size_t found = log.find(line, at);
        ASSERT_NE(found, std::string::npos) << line;
        at = found;
    }
    shell.ux_open_url("file:///C:/Windows/System32/calc.exe");
    EXPECT_EQ(system_shell.requested().size(), 1u) << "only web addresses reach the shell";
}

TEST_F(ShellTest, AnAddressFromAnotherThreadIsOpenedByTheUiThread) {
    start();
    std::thread scanner([&] { shell.ux_open_url("https://app.wendlow.example/focus/app/game"); });
    scanner.join();
    EXPECT_TRUE(system_shell.requested().empty()) << "the scanning thread holds no apartment of its own for it";
    desktop.pump();
    EXPECT_EQ(system_shell.opened(), std::vector<std::string>{"https://app.wendlow.example/focus/app/game"});

    // A flood waits bounded; what does not fit is dropped and logged.
    std::thread flood([&] {
        for (int i = 0; i < 40; ++i) shell.ux_open_url("https://app.wendlow.example/focus/app/" + std::to_string(i));
    });
    flood.join();
    desktop.pump();
    EXPECT_EQ(system_shell.opened().size(), 17u);
    EXPECT_TRUE(logged("[windows_ui:ux_open_url]too many addresses waiting; not opened: "));
}

TEST_F(ShellTest, AFolderGoesToTheFileManager) {
    start();
    shell.open_folder("C:/Users/zoe/AppData/Local/Wendlow");
    EXPECT_EQ(system_shell.folders(), std::vector<std::string>{"C:/Users/zoe/AppData/Local/Wendlow"});
}

TEST_F(ShellTest, AtTheSessionsEndTheRowsAreOnDiskBeforeTheWindowAnswersAndTheLoopEnds) {
    sign_in();
    start();
    auto engine = std::make_shared<daemon>(settings(), daemon::parts());
    shell.attach_daemon(engine);
    engine->start();
    logger::log(engine->activities(), "app,1.0,,t,,2026-03-02 08:00:00,2026-03-02 08:00:05,,,,,\r\n");

    ASSERT_TRUE(desktop.end_session()) << "the shell lets the session end";
    EXPECT_TRUE(filesystem::file_exists(activities_folder()));
    EXPECT_EQ(filesystem::list_directory(activities_folder()).size(), 1u);
    EXPECT_EQ(engine->activities().pending_rows(), 0u);
    EXPECT_FALSE(engine->scanning_slot.running());
    EXPECT_TRUE(logged("[windows_ui::assistant] WM_ENDSESSION: 1 rows saved"));
    EXPECT_EQ(shell.run(), 0) << "the loop ends after the end of the session";
    engine->stop();
    shell.attach_daemon(nullptr);
}

TEST_F(ShellTest, ASessionEndCalledOffChangesNothing) {
    sign_in();
    start();
    desktop.send(assistant(), platform::message_number::end_session, 0, 0);
    desktop.pump();
    EXPECT_FALSE(desktop.quit_seen());
    EXPECT_TRUE(logged("[windows_ui::assistant] WM_ENDSESSION: the session goes on"));
}

TEST_F(ShellTest, TheAssistantLogsEachMessageAndTracksTheActiveDialog) {
    sign_in();
    start();
    shell.show_assistant_window();
    EXPECT_EQ(shell.active_dialog(), assistant());
    EXPECT_TRUE(logged("[windows_ui::assistant]message = 6  wmId = 1  wmEvent = 0"));
    shell.show_troubleshooting_window();
    EXPECT_EQ(shell.active_dialog(), help());
    desktop.send_close(help());
    desktop.send_close(assistant());
    EXPECT_FALSE(assistant_visible()) << "closing only hides it";
    EXPECT_TRUE(desktop.find_window(IDD_ASSISTANT));
    EXPECT_FALSE(shell.active_dialog());
}

TEST_F(ShellTest, ThePageHearsWhenTheAssistantIsShownHiddenMinimisedAndRestored) {
    sign_in();
    start();
    shell.show_assistant_window();
    shell.hide_assistant_window();
    shell.show_assistant_window();
    desktop.send(assistant(), platform::message_number::system_command, platform::system_command_code::minimize, 0);
    desktop.send(assistant(), platform::message_number::system_command, platform::system_command_code::restore, 0);
    std::vector<std::string> scripts;
    while (shell.queued_event_count() > 0) {
        const ui_event event = shell.pop_event();
        if (event.script) scripts.push_back(*event.script);
    }
    const std::string shown = "WLX.client.handleVisible(); WLX.client.clientVersion(\"3.4.4.1\");";
    EXPECT_EQ(scripts, (std::vector<std::string>{shown, "WLX.client.handleInvisible();", shown,
                                                 "WLX.client.handleInvisible();", "WLX.client.handleVisible();"}));
}

TEST_F(ShellTest, AlwaysOnTopMovesALiveAssistantBetweenBandsOnly) {
    sign_in();
    start();
    shell.show_assistant_window();
    const platform::rect placed = desktop.window(assistant())->bounds;
    shell.set_assistant_always_on_top(true);
    EXPECT_TRUE(desktop.window(assistant())->top_most);
    shell.set_assistant_always_on_top(false);
    EXPECT_FALSE(desktop.window(assistant())->top_most);
    EXPECT_EQ(desktop.window(assistant())->bounds, placed);
    settings().set_assistant_always_on_top(true);
    shell.hide_assistant_window();
    shell.show_assistant_window();
    EXPECT_TRUE(desktop.window(assistant())->top_most) << "placed into the band the setting names";
}

// The service's reply to the page's own request is the page's data: the
// page gets it, the debug log only its callback's name, whichever way the
// shell logs the script (sent, or failed to run).
TEST_F(ShellTest, APageRequestsReplyReachesThePageButNeverTheLog) {
    mock_service& mock = mock_service::instance();
    mock.reset();
    settings().set_url(mock.host());
    network::tests::set_certificate_authority_file(mock.ca_file());
    sign_in();
    start();
    const std::string page = Wendlow::UI::assistant_page_address();
    ASSERT_TRUE(web_view.deliver_web_message(page, R"({"event":"assistant_ready"})"));
    mock.script("POST", "/api/token", mock_reply::json({{"session", "reply-secret-value"}}, 201));
    ASSERT_TRUE(web_view.deliver_web_message(
        page, R"({"event":"ajax_post","url":"/api/token","callback_function":"WLX.got","params":"{}"})"));
    ASSERT_TRUE(Wendlow::UI::Assistant::finish_requests(std::chrono::seconds(30)));
    web_view.set_script_answer([](const std::string&) {
        return std::make_pair(platform::web_view_status::failure(-2147467259), std::string());
    });
    for (int tick = 0; tick < 8; ++tick) shell.event_handler();
    web_view.dispatch_pending();
    network::tests::set_certificate_authority_file(std::string());

    bool page_got_it = false;
    for (const std::string& script : web_view.view().executed_scripts)
        page_got_it = page_got_it || script.find("reply-secret-value") != std::string::npos;
    EXPECT_TRUE(page_got_it);
    EXPECT_TRUE(logged("send_javascript_to_assistant_webview: WLX.got([reply not logged]);"));
    EXPECT_TRUE(logged("for: WLX.got([reply not logged]);"));
    EXPECT_FALSE(logged("reply-secret-value"));
}

}  // namespace
}  // namespace tests
}  // namespace wl
