// The Assistant window with its browser control on the fakes: how it comes
// up (or why not, and what it shows then), its scripts and page, the ping,
// the resize protocol, DPI changes and the dark scheme.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "WLCore/folders.h"
#include "desktop/shell/assistant_panel.h"
#include "desktop/ui/assistant_bridge.h"
#include "shell_fixture.h"

namespace wl {
namespace tests {
namespace {

using platform::web_view_status;
using answer = platform::recording_web_view_service::answer;

constexpr std::int32_t failure_code = static_cast<std::int32_t>(0x80004005u);

class AssistantWindowTest : public ShellTest {
public:
    platform::rect window_bounds() const { return desktop.window(assistant())->bounds; }
    platform::rect client() { return platform::current_dialogs().client_rect(assistant()); }
    std::string page() const { return Wendlow::UI::assistant_page_address(); }
    // The page's message, as the cached page posts it.
    void page_says(const std::string& json) {
        ASSERT_TRUE(web_view.deliver_web_message(page(), json));
        web_view.dispatch_pending();
        desktop.pump();
    }
    void settle() {
        for (int round = 0; round < 10 && (web_view.dispatch_pending() + desktop.pump()) > 0; ++round) {
        }
    }
    bool resize_timer_armed() const {
        for (const auto& timer : desktop.timers()) {
            if (timer.window == assistant() && timer.id == TIMER_RESIZE_ACK) return true;
        }
        return false;
    }
    std::size_t count_of(const std::vector<std::string>& scripts, const std::string& script) const {
        std::size_t count = 0;
        for (const std::string& each : scripts) count += each == script ? 1 : 0;
        return count;
    }
};

TEST_F(AssistantWindowTest, AReadyViewGetsItsSettingsScriptsAndThePageOnlyAfterTheBootstrap) {
    sign_in();
    start();
    const platform::recorded_web_view view = web_view.view();
    ASSERT_TRUE(shell.assistant().webview_ready());
    EXPECT_EQ(web_view.user_data_folders(), std::vector<std::string>{data_folder()});
    EXPECT_EQ(view.settings_applied, 1);
    EXPECT_TRUE(view.settings.scripts && view.settings.default_script_dialogs && view.settings.web_messages);
    EXPECT_FALSE(view.detects_monitor_scale_changes);
    EXPECT_EQ(view.rasterization_scale, 1.0);
    ASSERT_EQ(view.document_scripts.size(), 2u);
    EXPECT_NE(view.document_scripts[0].script.find("resize_frame_ready"), std::string::npos);
    EXPECT_EQ(view.document_scripts[1].script, Wendlow::UI::assistant_bootstrap_script());
    EXPECT_EQ(view.navigations, std::vector<std::string>{page()});
    EXPECT_TRUE(shell.is_initialized()) << "the first navigation's end runs the ready step";
    EXPECT_FALSE(logged("marking the UI initialized without the page"));
    EXPECT_EQ(shell.assistant().panel_state(), PANEL_HIDDEN);

    // A new bootstrap (after a sign-in) replaces the old one; a reload asked
    // for meanwhile waits for it.
    const std::string old_id = view.document_scripts[1].id;
    shell.refresh_bootstrap_script();
    shell.reload_assistant_window();
    EXPECT_EQ(web_view.view().navigations.size(), 1u) << "navigated before the bootstrap was in place";
    settle();
    EXPECT_EQ(web_view.view().removed_script_ids, std::vector<std::string>{old_id});
    EXPECT_EQ(web_view.view().navigations.size(), 2u);
    EXPECT_EQ(times_logged("[windows_ui]ASSISTANT: key injection script registered"), 2u);
}

TEST_F(AssistantWindowTest, AFailedBootstrapRegistrationStillLoadsThePage) {
    sign_in();
    web_view.set_script_registration_answer({web_view_status::failure(failure_code), web_view_status::success()});
    start();
    EXPECT_TRUE(logged("[windows_ui]ASSISTANT: key injection script could not be issued, hr 0x80004005"));
    EXPECT_EQ(web_view.view().navigations, std::vector<std::string>{page()});
    EXPECT_TRUE(shell.is_initialized());
}

// Every way the control can fail to come up shows the panel and still runs
// the ready step: nothing waits for a page that never comes.
struct start_failure {
    const char* name;
    void (*arrange)(fake_web_view&);
    std::int32_t state;
    const char* detail;
    const char* reason;
};

class AssistantStartFailureTest : public AssistantWindowTest, public ::testing::WithParamInterface<start_failure> {};

TEST_P(AssistantStartFailureTest, ShowsThePanelAndRunsTheReadyStep) {
    const start_failure& entry = GetParam();
    sign_in();
    entry.arrange(web_view);
    start();
    const assistant_window& window = shell.assistant();
    EXPECT_EQ(window.panel_state(), entry.state);
    EXPECT_EQ(window.panel_detail(), entry.detail);
    EXPECT_FALSE(window.webview_ready());
    EXPECT_TRUE(shell.is_initialized());
    EXPECT_TRUE(logged(std::string("[windows_ui]ASSISTANT: marking the UI initialized without the page (") +
                       entry.reason + ")"));
    const auto shown = desktop.window(assistant());
    ASSERT_TRUE(shown);
    EXPECT_TRUE(shown->visible) << "the panel is brought forward";
    EXPECT_EQ(desktop.foreground_window(), assistant());
    EXPECT_TRUE(shown->control(IDC_PANEL_TITLE)->visible);
    EXPECT_EQ(shown->control(IDC_PANEL_TITLE)->text, content_for(entry.state, true, entry.detail).title);
    EXPECT_EQ(shown->control(IDC_PANEL_DETAIL)->visible, entry.state != PANEL_STARTING);
    EXPECT_EQ(client().width(), 460);
    EXPECT_EQ(client().height(), 300);
}

INSTANTIATE_TEST_SUITE_P(
    EachWay, AssistantStartFailureTest,
    ::testing::Values(
        start_failure{"RuntimeMissing", [](fake_web_view& view) { view.set_runtime({web_view_status::success(), ""}); },
                      PANEL_RUNTIME_MISSING_NO_INSTALLER, "", "WebView2 runtime unavailable"},
        start_failure{"EnvironmentFailsAtOnce",
                      [](fake_web_view& view) {
                          view.set_environment_answer({web_view_status::failure(failure_code), {}});
                      },
                      PANEL_START_FAILED, "Error 0x80004005.", "environment creation failed synchronously"},
        start_failure{"EnvironmentFailsLater",
                      [](fake_web_view& view) {
                          view.set_environment_answer(
                              {web_view_status::success(), web_view_status::failure(failure_code)});
                      },
                      PANEL_START_FAILED, "Error 0x80004005.", "environment creation failed"},
        start_failure{"ControllerMissing",
                      [](fake_web_view& view) {
                          view.set_view_answer({web_view_status::success(), web_view_status::failure(failure_code)});
                      },
                      PANEL_START_FAILED, "Error 0x80004005.", "controller creation failed"}),
    [](const ::testing::TestParamInfo<start_failure>& info) { return std::string(info.param.name); });

TEST_F(AssistantWindowTest, ShowingWhileTheEnvironmentIsMadeShowsTheStartingPanelUntilThePageLoads) {
    sign_in();
    start(false);
    ASSERT_TRUE(shell.assistant().environment_pending());
    shell.show_assistant_window();
    EXPECT_EQ(shell.assistant().panel_state(), PANEL_STARTING);
    EXPECT_TRUE(assistant_visible());
    const auto shown = desktop.window(assistant());
    EXPECT_EQ(shown->control(IDC_PANEL_TITLE)->text, "Starting the Wendlow Assistant...");
    EXPECT_TRUE(shown->control(IDC_PANEL_PROGRESS)->visible);
    EXPECT_TRUE(shown->control(IDC_PANEL_PROGRESS)->marquee);
    EXPECT_FALSE(shown->control(IDC_PANEL_DETAIL)->visible);
    settle();
    EXPECT_EQ(shell.assistant().panel_state(), PANEL_HIDDEN) << "the navigation's end hides it";
    EXPECT_TRUE(web_view.view().visible);
    EXPECT_FALSE(desktop.window(assistant())->control(IDC_PANEL_TITLE)->visible);
    EXPECT_FALSE(desktop.window(assistant())->control(IDC_PANEL_PROGRESS)->marquee);
}

TEST_F(AssistantWindowTest, TheFirstShowReloadsThePageOnceAndEveryShowPings) {
    sign_in();
    start();
    page_says(R"({"event":"assistant_ready"})");
    ASSERT_TRUE(shell.is_page_ready());
    web_view.set_script_answer([](const std::string& script) {
        return std::make_pair(web_view_status::success(),
                              std::string(script == "WLX.client.ping()" ? "\"pong\"" : "null"));
    });
    shell.show_assistant_window();
    // The first show's refresh fails (the service is out of reach) and shows
    // the load error page; the reloaded page says it is ready again.
    ASSERT_TRUE(shell.finish_background_work(std::chrono::seconds(30)));
    settle();
    EXPECT_TRUE(logged("[windows_ui]ASSISTANT: first-show refresh failed"));
    page_says(R"({"event":"assistant_ready"})");
    ASSERT_TRUE(shell.is_page_ready());
    shell.hide_assistant_window();
    shell.show_assistant_window();
    settle();
    const std::vector<std::string> scripts = web_view.view().executed_scripts;
    EXPECT_EQ(count_of(scripts, "location.reload();"), 1u);
    EXPECT_EQ(count_of(scripts, "WLX.client.ping()"), 2u);
    EXPECT_TRUE(shell.is_page_ready()) << "a live page keeps its flag";
    EXPECT_FALSE(logged("ping failed"));
    EXPECT_GE(web_view.view().focus_moves, 2);
    EXPECT_TRUE(logged("[windows_ui:ping_webview]ASSISTANT: hr 0x00000000 result \"pong\""));
}

TEST_F(AssistantWindowTest, AFailedPingRefreshesTheCacheAndShowsTheLoadErrorPageWhenThatFails) {
    sign_in();
    start();
    const struct {
        const char* what;
        std::pair<web_view_status, std::string> answer;
    } cases[] = {
        {"another answer", {web_view_status::success(), "\"pang\""}},
        {"pong not as a JSON string", {web_view_status::success(), "pong"}},
        {"the script failed", {web_view_status::failure(failure_code), "null"}},
    };
    // The first show's own refresh fails too (the service is out of reach).
    shell.show_assistant_window();
    ASSERT_TRUE(shell.finish_background_work(std::chrono::seconds(30)));
    settle();
    std::size_t pages_from_text = web_view.view().documents_from_text.size();
    EXPECT_EQ(pages_from_text, 1u);
    EXPECT_TRUE(logged("[windows_ui]ASSISTANT: first-show refresh failed"));
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.what);
        page_says(R"({"event":"assistant_ready"})");
        ASSERT_TRUE(shell.is_page_ready());
        const auto given = entry.answer;
        web_view.set_script_answer([given](const std::string& script) {
            return script == "WLX.client.ping()" ? given : std::make_pair(web_view_status::success(), std::string("null"));
        });
        shell.show_assistant_window();
        settle();
        EXPECT_FALSE(shell.is_page_ready());
        // The download runs on the background worker (the service is out of
        // reach here), and its failure comes back to the window.
        ASSERT_TRUE(shell.finish_background_work(std::chrono::seconds(30)));
        settle();
        const platform::recorded_web_view view = web_view.view();
        ASSERT_EQ(view.documents_from_text.size(), ++pages_from_text);
        EXPECT_NE(view.documents_from_text.back().find("Unable to download Assistant content"), std::string::npos);
        EXPECT_NE(view.documents_from_text.back().find("Please check your internet connection and try again."),
                  std::string::npos);
        EXPECT_FALSE(logged("navigation away from the page cancelled: about:blank")) << "its own error page is let through";
    }
    EXPECT_EQ(times_logged("[windows_ui:ping_webview]ASSISTANT: ping failed; refreshing the cached assistant"), 3u);
}

TEST_F(AssistantWindowTest, ThePageStaysOnItsOwnDocumentAndOnlyItsMessagesCount) {
    start();
    EXPECT_FALSE(web_view.page_navigates("https://elsewhere.example/")) << "navigations away are cancelled";
    EXPECT_TRUE(web_view.request_new_window("https://elsewhere.example/popup"));
    EXPECT_EQ(system_shell.opened(),
              (std::vector<std::string>{"https://elsewhere.example/", "https://elsewhere.example/popup"}));
    ASSERT_TRUE(web_view.deliver_web_message("https://elsewhere.example/", R"({"event":"assistant_ready"})"));
    EXPECT_FALSE(shell.is_page_ready()) << "another document's message";
    page_says(R"({"event":"assistant_ready","password":"hunter2"})");
    EXPECT_TRUE(shell.is_page_ready());
    EXPECT_FALSE(logged("hunter2"));
}

TEST_F(AssistantWindowTest, ScriptsRunInThePageAndTheirFailuresAreLogged) {
    sign_in();
    start();
    web_view.set_script_answer([](const std::string& script) {
        return script == "bad()" ? std::make_pair(web_view_status::failure(failure_code), std::string())
                                 : std::make_pair(web_view_status::success(), std::string("42"));
    });
    shell.send_javascript_to_assistant_webview("good()");
    shell.send_javascript_to_assistant_webview("bad()");
    settle();
    EXPECT_EQ(count_of(web_view.view().executed_scripts, "good()"), 1u);
    EXPECT_TRUE(logged("[windows_ui]ASSISTANT: ExecuteScript result 42"));
    EXPECT_TRUE(logged("[windows_ui]ASSISTANT: ExecuteScript failed, hr 0x80004005 for: bad()"));
}

// ---- Sizes ----

class AssistantSizeTest : public AssistantWindowTest {
public:
    void SetUp() override {
        desktop.set_work_areas({platform::rect{0, 0, 1920, 1040}});
        sign_in();
        start();
        shell.show_assistant_window();
        settle();
        placed_ = window_bounds();
        ASSERT_EQ(client().width(), 300);
        ASSERT_EQ(client().height(), 200);
    }
    void acknowledge(std::int32_t width, std::int32_t height) {
        page_says(R"({"event":"resize_frame_ready","width":)" + std::to_string(width) + R"(,"height":)" +
                  std::to_string(height) + "}");
    }
    platform::rect placed_;
};

TEST_F(AssistantSizeTest, AGrowingWindowWaitsForThePageToLayItselfOut) {
    shell.set_assistant_height(400);
    EXPECT_TRUE(shell.assistant().resize_pending());
    EXPECT_TRUE(resize_timer_armed());
    EXPECT_EQ(window_bounds(), placed_) << "the frame keeps its size until the page answers";
    EXPECT_EQ(web_view.view().bounds, (platform::web_view_bounds{0, 0, 300, 400})) << "the page grows first";
    acknowledge(302, 397);  // within 4 pixels
    EXPECT_FALSE(shell.assistant().resize_pending());
    EXPECT_FALSE(resize_timer_armed());
    EXPECT_EQ(client().height(), 400);
    EXPECT_EQ(window_bounds().top, placed_.top);
    EXPECT_GE(web_view.view().parent_moves, 1);
}

TEST_F(AssistantSizeTest, AnAnswerTooFarOffOrForAnOlderSizeIsIgnoredAndTheTimerCommits) {
    shell.set_assistant_height(400);
    shell.set_assistant_width(500);  // a newer request replaces the first
    acknowledge(300, 400);           // the first one's size: late
    EXPECT_TRUE(shell.assistant().resize_pending());
    acknowledge(505, 400);  // 5 pixels off
    EXPECT_TRUE(shell.assistant().resize_pending());
    EXPECT_EQ(window_bounds(), placed_);
    clock.advance(std::chrono::milliseconds(120));
    desktop.pump();
    EXPECT_FALSE(shell.assistant().resize_pending());
    EXPECT_TRUE(logged("[windows_ui:assistant] resize ack timed out, committing pending size"));
    EXPECT_EQ(client().width(), 500);
    EXPECT_EQ(client().height(), 400);
    EXPECT_EQ(window_bounds().right, 1920 - 20) << "moved left so it ends at the margin";
    EXPECT_FALSE(resize_timer_armed());
}

TEST_F(AssistantSizeTest, AShrinkingWindowChangesAtOnceAndHeightZeroIsOne) {
    shell.set_assistant_height(0);
    EXPECT_FALSE(shell.assistant().resize_pending());
    EXPECT_FALSE(resize_timer_armed());
    EXPECT_EQ(client().height(), 1);
    EXPECT_EQ(web_view.view().bounds.bottom, 1);
    shell.set_assistant_height(5000);
    clock.advance(std::chrono::milliseconds(120));
    desktop.pump();
    EXPECT_EQ(window_bounds().height(), 1040 - 20) << "cut to the work area less the margin";
}

TEST_F(AssistantSizeTest, ADpiChangeMovesToTheSuggestedPlaceAndRescalesTheView) {
    const platform::rect suggested{1000, 40, 1500, 400};
    desktop.change_dpi(assistant(), 144, suggested);
    desktop.pump();
    EXPECT_TRUE(logged("[windows_ui:assistant]WM_DPICHANGED"));
    EXPECT_EQ(window_bounds(), suggested);
    EXPECT_EQ(web_view.view().rasterization_scale, 1.5);
    EXPECT_FALSE(web_view.view().detects_monitor_scale_changes);
    EXPECT_EQ(web_view.view().bounds, (platform::web_view_bounds{0, 0, client().width(), client().height()}));

    desktop.change_dpi(assistant(), 192, std::nullopt);
    desktop.pump();
    EXPECT_EQ(client().width(), 600) << "placed anew at the new DPI";
    EXPECT_EQ(window_bounds().right, 1920 - 40);
    EXPECT_EQ(web_view.view().rasterization_scale, 2.0);
}

TEST_F(AssistantSizeTest, DarkModeDarkensTheFrameTheBrushAndTheEmptyPage) {
    shell.set_assistant_dark_mode(true);
    EXPECT_TRUE(desktop.window(assistant())->dark_title_bar);
    EXPECT_EQ(web_view.view().background, (platform::web_view_colour{10, 10, 10, 255}));
    const auto brush = desktop.brush_colour(shell.assistant().on_dialog_colour(assistant()));
    ASSERT_TRUE(brush);
    EXPECT_EQ(*brush, (platform::colour{10, 10, 10}));
    EXPECT_TRUE(logged("[windows_ui:set_assistant_dark_mode] dark"));
    const std::size_t brushes = desktop.live_brushes();
    shell.set_assistant_dark_mode(false);
    EXPECT_FALSE(desktop.window(assistant())->dark_title_bar);
    EXPECT_EQ(web_view.view().background, (platform::web_view_colour{253, 253, 253, 255}));
    EXPECT_EQ(desktop.live_brushes(), brushes) << "the old brush is deleted";
}

}  // namespace
}  // namespace tests
}  // namespace wl
