// The Assistant page bridge with recorded page messages: each event of the
// page reaching its action, with what the page is sent back; members that
// are missing, of the wrong kind, or numbers that do not fit; the page's
// requests to the service (the local mock) with their checks; and the
// window's side: where a message may come from, where the view may go, what
// the log keeps of a message, and the bootstrap script.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "WLCore/config.h"
#include "WLCore/debug_log.h"
#include "WLCore/wl_time.h"
#include "desktop/ui/assistant_bridge.h"
#include "desktop/ui/assistant_bridge_json.h"
#include "desktop/ui/assistant_bridge_window.h"
#include "desktop/ui/desktop_ui.h"
#include "network/request.h"
#include "support/fakes/fake_web_view.h"
#include "support/installed.h"
#include "support/mock_service.h"
#include "support/recording_shell.h"
#include "support/ui_logic_fixture.h"
#include "desktop/ui/ui_service_fixture.h"
#include "desktop/ui/assistant_bridge_page.h"
#include "tracking/daemon.h"
#include "tracking/focus_manager.h"
#include "tracking/update_installer.h"

namespace wl {
namespace tests {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using Wendlow::UI::Assistant;

const std::string handler_tag = "[Wendlow::UI::Assistant::on_respond_to_webview_events]";
const std::string json_failure = handler_tag + " Caught nlohmann::json::exception: ";
const std::string not_recognized = handler_tag + " event not recognized...";
const std::string pause_not_integer = handler_tag + ".pause 'duration' was not present as an integer or string";
const std::string hushblock_not_integer = handler_tag + ".start_hushblock 'duration' was not present as an integer";
const std::string ugs_path = "/api/resource/user_global_states";

class BridgeTest : public ui_service_test {
public:
    BridgeTest() {
        shell.attach_daemon(engine);
        guard.clear_log();
    }
    ~BridgeTest() override {
        mock().release();
        EXPECT_TRUE(Assistant::finish_requests(30s));
        focus.wait_for(FocusManager::operation::start);
        focus.wait_for(FocusManager::operation::stop);
        shell.attach_daemon(nullptr);
    }

    // The page posts a message (its JSON text as the web view gives it).
    void post(const json& message) { post_text(message.dump()); }
    void post_text(const std::string& text) { ASSERT_TRUE(web_view.deliver_web_message(page.address(), text)); }

    // What the page has been sent once the queued events are carried out.
    std::vector<std::string> page_scripts(int tick_count = 8) {
        ticks(tick_count);
        return shell.scripts();
    }
    // Those that call one function of the page.
    std::vector<std::string> calls_of(const std::string& function, int tick_count = 8) {
        std::vector<std::string> found;
        for (const std::string& one : page_scripts(tick_count)) {
            if (one.compare(0, function.size() + 1, function + "(") == 0) found.push_back(one);
        }
        return found;
    }
    bool sent(const std::string& script, int tick_count = 8) {
        for (const std::string& one : page_scripts(tick_count)) {
            if (one == script) return true;
        }
        return false;
    }
    std::size_t requests_for_state() { return mock().requests("GET", ugs_path).size(); }

    // What a message changed: every recorded call and queued script.
    std::vector<recorded_call> effects() {
        std::vector<recorded_call> all = shell.calls();
        for (std::size_t i = 0; i < shell.queued_event_count(); ++i) all.push_back({"queued event", {}});
        return all;
    }

    std::shared_ptr<daemon> engine = std::make_shared<daemon>(settings(), daemon::make_parts(settings()));
    installed<fake_web_view> web_view;
    bridged_page_view page{shell};
};

// ---- The events and their replies ----

TEST_F(BridgeTest, AReadyPageIsSentTheVersionItsSettingsTheLoggingStateAndTheServicesFocusState) {
    sign_in();
    settings().set_focus_end_notify(true);
    settings().set_strict_focus(false);
    const std::int64_t start = whole_seconds(now());
    mock().script("GET", ugs_path,
                  mock_reply::json(json::array({{{"state_type", 1},
                                                 {"start_time_epoch", start},
                                                 {"expiration", start + 1500},
                                                 {"strict_focus", true}}})));
    ASSERT_FALSE(shell.is_page_ready());
    post({{"event", "assistant_ready"}});
    EXPECT_TRUE(shell.is_page_ready());
    EXPECT_EQ(requests_for_state(), 1u) << "pulled at once, on the UI thread";

    const std::vector<std::string> scripts = page_scripts();
    auto position = [&](const std::string& start) {
        for (std::size_t i = 0; i < scripts.size(); ++i) {
            if (scripts[i].compare(0, start.size(), start) == 0) return static_cast<int>(i);
        }
        return -1;
    };
    EXPECT_EQ(position("WLX.client.clientVersion(\"3.4.4.1\");"), 0);
    EXPECT_GT(position("WLX.client.setFocusEndNotify(true);"), 0);
    EXPECT_GT(position("if (WLX.client.setStrictFocus) { WLX.client.setStrictFocus(false); }"), 0);
    EXPECT_GT(position("WLX.client.setGlobalState( "), 0);
    EXPECT_GE(position("WLX.client.setLoggingState("), 0) << "the logging state is sent again";
    EXPECT_EQ(focus.state(), FocusManager::state_shared);

    // A reloaded page announces itself again and gets it all again.
    shell.clear_records();
    post({{"event", "assistant_ready"}});
    EXPECT_GE(position("WLX.client.setLoggingState("), 0);
    EXPECT_TRUE(sent("WLX.client.clientVersion(\"3.4.4.1\");"));
}

struct event_case {
    const char* name;
    json message;
    std::vector<recorded_call> calls;  // every platform operation it leads to, in order
};

TEST_F(BridgeTest, EachSimpleEventReachesItsOperation) {
    const std::string activation = "https://" + mock().host() + "/wlx/activation";
    const std::vector<event_case> cases = {
        {"open_help", {{"event", "open_help"}}, {{"show_troubleshooting_window", {}}}},
        {"close", {{"event", "close_assistant_window"}}, {{"hide_assistant_window", {}}}},
        {"quit", {{"event", "quit"}}, {{"quit", {}}}},
        {"login", {{"event", "login_clicked"}}, {{"ux_open_url", {activation}}}},
        {"open_url", {{"event", "open_url"}, {"url", "https://app.example/help?x=1"}},
         {{"ux_open_url", {"https://app.example/help?x=1"}}}},
        {"dark mode on", {{"event", "set_dark_mode"}, {"enabled", true}}, {{"set_assistant_dark_mode", {"true"}}}},
        {"dark mode as text", {{"event", "set_dark_mode"}, {"enabled", "true"}}, {{"set_assistant_dark_mode", {"true"}}}},
        {"dark mode other text", {{"event", "set_dark_mode"}, {"enabled", "yes"}},
         {{"set_assistant_dark_mode", {"false"}}}},
        {"dark mode number", {{"event", "set_dark_mode"}, {"enabled", 1}}, {}},
        {"height", {{"event", "wrapper_height_changed"}, {"newHeight", 480}}, {{"set_assistant_height", {"480"}}}},
        {"height at most", {{"event", "wrapper_height_changed"}, {"newHeight", 4294967295u}},
         {{"set_assistant_height", {"4294967295"}}}},
        {"width", {{"event", "wrapper_width_changed"}, {"newWidth", 0}}, {{"set_assistant_width", {"0"}}}},
        {"settings", {{"event", "open_settings"}}, {}},
        {"detach", {{"event", "detach_window"}}, {}},
    };
    for (const event_case& one : cases) {
        shell.clear_records();
        post(one.message);
        EXPECT_EQ(shell.calls(), one.calls) << one.name;
        EXPECT_EQ(shell.queued_event_count(), 0u) << one.name;
    }
    EXPECT_FALSE(logged(json_failure));
    EXPECT_FALSE(logged(not_recognized));
}

TEST_F(BridgeTest, TogglesAreSavedAndToldWhereTheyShow) {
    post({{"event", "sounds_toggle"}, {"enabled", true}});
    EXPECT_TRUE(settings().get_ui_sounds_on());
    EXPECT_EQ(shell.calls_named("refresh_bootstrap_script").size(), 1u);
    EXPECT_EQ(json::parse(config_guard::read_file(guard.settings_file())).value("ui_sounds_on", false), true)
        << "saved";

    post({{"event", "focus_end_notify_toggle"}, {"enabled", true}});
    EXPECT_TRUE(settings().get_focus_end_notify());
    EXPECT_TRUE(sent("WLX.client.setFocusEndNotify(true);"));

    post({{"event", "strict_focus_toggle"}, {"enabled", true}});
    EXPECT_TRUE(settings().get_strict_focus());
    EXPECT_TRUE(sent("if (WLX.client.setStrictFocus) { WLX.client.setStrictFocus(true); }"));

    post({{"event", "set_always_on_top"}, {"checked", "true"}});
    EXPECT_TRUE(settings().get_assistant_always_on_top());
    EXPECT_EQ(shell.calls_named("set_assistant_always_on_top"), std::vector<std::string>{"true"});
    post({{"event", "set_always_on_top"}, {"checked", "on"}});
    EXPECT_FALSE(settings().get_assistant_always_on_top());

    // The wrong kind of value changes nothing.
    shell.clear_records();
    for (const json& message : {json{{"event", "sounds_toggle"}, {"enabled", "false"}},
                                json{{"event", "focus_end_notify_toggle"}, {"enabled", 0}},
                                json{{"event", "strict_focus_toggle"}},
                                json{{"event", "set_always_on_top"}, {"checked", true}}}) {
        post(message);
    }
    EXPECT_TRUE(settings().get_ui_sounds_on());
    EXPECT_TRUE(settings().get_focus_end_notify());
    EXPECT_TRUE(settings().get_strict_focus());
    EXPECT_TRUE(shell.calls().empty());
    EXPECT_EQ(shell.queued_event_count(), 0u);
}

TEST_F(BridgeTest, PausesTheScheduleOverrideAndTheFeedFollowThePage) {
    post({{"event", "pause"}, {"duration", 30}});
    EXPECT_EQ(settings().get_paused_until(), now() + 30 * one_minute);
    post({{"event", "unpause"}});
    EXPECT_EQ(settings().get_paused_until(), now() - one_second);
    post({{"event", "pause"}, {"duration", ""}});
    EXPECT_EQ(settings().get_paused_until(), midnight());
    post({{"event", "unpause"}});

    post({{"event", "start_schedule_override"}});
    EXPECT_TRUE(logged("[ui:on_start_logging_schedule_override] Not in scheduled downtime, ignoring."));
    post({{"event", "end_schedule_override"}});
    EXPECT_EQ(settings().get_logging_schedule_override_until(), now() - one_second);

    settings().set_feed_updated(true);
    post({{"event", "feed_read"}});
    EXPECT_FALSE(settings().get_feed_updated());
}

struct number_case {
    const char* text;  // the member's JSON text
    bool used;
};

// Only a JSON integer that fits is a number of minutes or pixels: floats,
// texts and integers past 32 bits are not (cut to 32 bits they would pause
// or size by some other amount).
TEST_F(BridgeTest, NumbersThatAreNoFittingIntegerAreRefused) {
    const std::vector<number_case> pauses = {
        {"30", true},           {"-0", true},         {"30.0", false},          {"3e1", false},
        {"\"30\"", false},      {"null", false},      {"2147483647", true},     {"2147483648", false},
        {"-2147483649", false}, {"18446744073709551615", false},
        {"18446744073709551616", false}, {"[30]", false}, {"{}", false}, {"true", false},
    };
    for (const number_case& one : pauses) {
        guard.clear_log();
        settings().set_paused_until(0);
        post_text(std::string(R"({"event":"pause","duration":)") + one.text + "}");
        EXPECT_EQ(settings().get_paused_until() != 0, one.used) << one.text;
        EXPECT_EQ(logged(pause_not_integer), !one.used) << one.text;
    }
    EXPECT_FALSE(logged(json_failure));
    // A number past what a double holds makes no JSON at all.
    settings().set_paused_until(0);
    post_text(R"({"event":"pause","duration":1e400})");
    EXPECT_EQ(settings().get_paused_until(), 0);
    EXPECT_TRUE(logged("that is no JSON (or nests too deeply) dropped"));

    const std::vector<number_case> sizes = {
        {"300", true},   {"-0", true},          {"-1", false},   {"4294967296", false}, {"300.5", false},
        {"3.0e2", false}, {"\"300\"", false}, {"-9223372036854775808", false},
    };
    for (const number_case& one : sizes) {
        shell.clear_records();
        post_text(std::string(R"({"event":"wrapper_width_changed","newWidth":)") + one.text + "}");
        EXPECT_EQ(shell.calls_named("set_assistant_width").size(), one.used ? 1u : 0u) << one.text;
    }
}

TEST_F(BridgeTest, AFocusSessionFromThePageRunsForItsMinutesOrWholeMinutesOfSeconds) {
    settings().set_ui_sounds_on(true);
    post({{"event", "start_hushblock"}, {"duration", 25}, {"focus_session_block_apps_sites", true}});
    EXPECT_EQ(focus.state(), FocusManager::state_running);
    EXPECT_EQ(focus.endTime().value_or(0), now() + 25 * one_minute);
    focus.wait_for(FocusManager::operation::start);
    EXPECT_EQ(mock().requests("POST", "/api/block_list").size(), 1u) << "the service is told";

    post({{"event", "start_hushblock"}, {"duration", 0}});
    EXPECT_EQ(focus.state(), FocusManager::state_none);
    focus.wait_for(FocusManager::operation::stop);

    post({{"event", "start_hushblock"}, {"duration", 90}, {"duration_unit", "seconds"}});
    EXPECT_EQ(focus.endTime().value_or(0), now() + 60 * one_second);
    focus.wait_for(FocusManager::operation::start);
    post({{"event", "start_hushblock"}, {"duration", -5}});
    EXPECT_EQ(focus.state(), FocusManager::state_none);
    focus.wait_for(FocusManager::operation::stop);
    EXPECT_FALSE(logged(hushblock_not_integer));
}

TEST_F(BridgeTest, AFocusSessionDurationThatIsNoFittingIntegerStartsNothing) {
    for (const char* duration : {"\"25\"", "25.0", "null", "2147483648", "-2147483649", "35791395"}) {
        guard.clear_log();
        post_text(std::string(R"({"event":"start_hushblock","duration":)") + duration + "}");
        EXPECT_EQ(focus.state(), FocusManager::state_none) << duration;
        EXPECT_TRUE(logged(std::string(duration) == "35791395" ? handler_tag + ".start_hushblock 'duration' is longer"
                                                                  : hushblock_not_integer))
            << duration;
    }
    guard.clear_log();
    post_text(R"({"event":"start_hushblock"})");
    EXPECT_TRUE(logged(hushblock_not_integer));
    // The longest that fits: 35791394 minutes.
    post_text(R"({"event":"start_hushblock","duration":35791394})");
    EXPECT_EQ(focus.state(), FocusManager::state_running);
    focus.wait_for(FocusManager::operation::start);
    EXPECT_TRUE(mock().requests("POST", "/api/block_list").size() == 1u);
}

TEST_F(BridgeTest, AStrictSessionStoppedFromThePageIsRefusedAndThePageGetsItBack) {
    sign_in();
    settings().set_strict_focus(true);
    start_session(25 * one_minute);
    const std::size_t pulls = requests_for_state();
    post({{"event", "start_hushblock"}, {"duration", 0}});
    EXPECT_EQ(focus.state(), FocusManager::state_running);
    EXPECT_EQ(shell.pop_alert_message().value_or(""), "Strict Focus is on. You can stop it when this Focus Session ends.");
    EXPECT_EQ(requests_for_state(), pulls + 1);
}

TEST_F(BridgeTest, TheProxySettingsAreStoredOneByOneAndThePageToldByItsOwnFunction) {
    post({{"event", "set_proxy_settings"},
          {"server", "127.0.0.1"},
          {"port", "8080"},
          {"username", "me"},
          {"password", "pw-secret-1"},
          {"callback_function", "WLX.proxySaved"}});
    EXPECT_EQ(settings().get_proxy_server(), "127.0.0.1");
    EXPECT_EQ(settings().get_proxy_port(), "8080");
    EXPECT_EQ(settings().get_proxy_username(), "me");
    EXPECT_EQ(settings().get_proxy_password_hash(), "pw-secret-1");
    EXPECT_TRUE(sent("WLX.proxySaved(true);"));

    // A port that is no text: the server is already stored, nothing after.
    guard.clear_log();
    post({{"event", "set_proxy_settings"}, {"server", "other.example"}, {"port", 8081}, {"username", "you"},
          {"password", "x"}, {"callback_function", "done"}});
    EXPECT_EQ(settings().get_proxy_server(), "other.example");
    EXPECT_EQ(settings().get_proxy_port(), "8080");
    EXPECT_EQ(settings().get_proxy_username(), "me");
    EXPECT_TRUE(logged(json_failure + "[json.exception.type_error.302] type must be string, but is number"));
    EXPECT_FALSE(sent("done(true);"));

    // Script text in place of a name is never run; the settings are kept.
    for (const std::string& callback : std::vector<std::string>{"alert(1)//", "x;y", "a..b", "1x", ".x", "x.", "", "x y", "a-b"}) {
        shell.clear_records();
        post({{"event", "set_proxy_settings"}, {"server", "s"}, {"port", "1"}, {"username", "u"}, {"password", "p"},
              {"callback_function", callback}});
        EXPECT_TRUE(calls_of(callback, 2).empty()) << callback;
        EXPECT_EQ(settings().get_proxy_server(), "s");
    }
    EXPECT_TRUE(logged(handler_tag + " callback_function is not a function name; the page is not answered"));
}

TEST_F(BridgeTest, CallbackNamesAreIdentifierPaths) {
    for (const char* good : {"x", "_x", "WLX.client.on_reply", "a1.b2._c", "A"}) {
        EXPECT_TRUE(Assistant::is_callback_name(good)) << good;
    }
    for (const char* bad : {"", "1a", "a.1b", "a..b", ".a", "a.", "a(", "a;b", "a b", "a$", "a\nb", "\xc3\xa9",
                            "a['b']", "a/**/"}) {
        EXPECT_FALSE(Assistant::is_callback_name(bad)) << bad;
    }
    EXPECT_TRUE(Assistant::is_callback_name(std::string(200, 'a')));
    EXPECT_FALSE(Assistant::is_callback_name(std::string(201, 'a')));
}

TEST_F(BridgeTest, TheCacheRefreshAndTheUpdateRunOnTheWorkerAndLogTheirResult) {
    sign_in();
    windows_system::installer_channel.store(1);
    post({{"event", "update_cached_file"}});
    post({{"event", "check_version"}});
    ASSERT_TRUE(shell.finish_background_work(30s));
    EXPECT_EQ(mock().requests("GET", "/qk_client").size(), 1u);
    EXPECT_TRUE(logged("[Assistant::on_respond_to_webview_events] successfully cached wlx webview: true"));
    EXPECT_EQ(windows_system::installer_channel.load(), 1) << "the page's update keeps the channel";
    windows_system::installer_channel.store(0);
}

TEST_F(BridgeTest, SigningOutFromThePageSignsOut) {
    sign_in();
    post({{"event", "sign_out"}});
    EXPECT_TRUE(settings().get_data_key().empty());
    EXPECT_EQ(settings().get_url(), mock().host());
    EXPECT_EQ(shell.calls_named("show_assistant_window").size(), 1u);
}

TEST_F(BridgeTest, BrokenMessagesAreLoggedAndChangeNothing) {
    const std::vector<std::string> texts = {
        R"({"duration":30})", R"({"event":42})", R"({"event":null})", R"(["assistant_ready"])",
        R"("assistant_ready")", R"(42)",         R"(null)",           R"({"event":"open_url"})",
        R"({"event":"open_url","url":7})",
    };
    for (const std::string& text : texts) {
        guard.clear_log();
        shell.clear_records();
        post_text(text);
        EXPECT_TRUE(logged(json_failure)) << text;
        EXPECT_TRUE(effects().empty()) << text;
        EXPECT_FALSE(shell.is_page_ready()) << text;
    }
    for (const std::string& text : std::vector<std::string>{R"({"event":"Quit"})", R"({"event":"quit "})", R"({"event":""})",
                                   R"({"event":"resize_frame_ready_"})"}) {
        guard.clear_log();
        shell.clear_records();
        post_text(text);
        EXPECT_TRUE(logged(not_recognized)) << text;
        EXPECT_TRUE(effects().empty()) << text;
    }
}

// ---- The page's requests to the service ----

TEST_F(BridgeTest, APageRequestGoesToTheServiceAndItsReplyToThePagesCallback) {
    sign_in();
    mock().script("POST", "/api/resource/focus_sessions", mock_reply::json({{"id", 7}, {"name", "d\"eep"}}, 201));
    post({{"event", "ajax_post"},
          {"url", "/api/resource/focus_sessions"},
          {"callback_function", "WLX.client.onSaved"},
          {"params", R"({"b":1,"a":"x"})"}});
    ASSERT_TRUE(Assistant::finish_requests(30s));
    const auto sent_requests = mock().requests("POST", "/api/resource/focus_sessions");
    ASSERT_EQ(sent_requests.size(), 1u);
    EXPECT_EQ(sent_requests[0].body, R"({"a":"x","b":1})");
    EXPECT_EQ(sent_requests[0].header("Authorization"), "Bearer: data-key-0123456789abcdef");
    EXPECT_TRUE(sent(R"(WLX.client.onSaved({"id":7,"name":"d\"eep"});)"));
    EXPECT_EQ(requests_for_state(), 1u) << "the state is pulled after the request";
}

TEST_F(BridgeTest, APageRequestThatFailsNeverCallsBack) {
    sign_in();
    mock().script("POST", "/api/x", mock_reply::json({{"ok", true}}, 200));
    post({{"event", "ajax_post"}, {"url", "/api/x"}, {"callback_function", "cb"}, {"params", "{}"}});
    ASSERT_TRUE(Assistant::finish_requests(30s));
    EXPECT_TRUE(logged(handler_tag + " Caught WLCore::Network::Exception: "));
    EXPECT_TRUE(calls_of("cb").empty());
    EXPECT_EQ(requests_for_state(), 0u);
}

TEST_F(BridgeTest, APageRequestThatCouldLeaveTheHostOrRunScriptIsNeverMade) {
    sign_in();
    const std::vector<json> messages = {
        // Paths that name another host or split the request.
        {{"url", "//evil.example/x"}},
        {{"url", "https://evil.example/x"}},
        {{"url", "/x@evil.example"}},
        {{"url", "@evil.example/x"}},
        {{"url", "/x\\evil"}},
        {{"url", "/a b"}},
        {{"url", "/a\tb"}},
        {{"url", "/a\r\nHost: evil.example"}},
        {{"url", "/a\nb"}},
        {{"url", "api/x"}},
        {{"url", ""}},
        // Callbacks that are script text.
        {{"url", "/api/x"}, {"callback_function", "alert(document.cookie);x"}},
        {{"url", "/api/x"}, {"callback_function", "x;fetch('//evil')//"}},
        // Members missing or of the wrong kind, params that are no JSON text.
        {{"callback_function", "cb"}},
        {{"url", 7}},
        {{"url", "/api/x"}, {"callback_function", 7}},
        {{"url", "/api/x"}, {"params", json::object()}},
        {{"url", "/api/x"}, {"params", "{not json"}},
        {{"url", "/api/x"}, {"params", std::string(100, '[') + std::string(100, ']')}},
    };
    for (json message : messages) {
        message["event"] = "ajax_post";
        if (!message.contains("callback_function")) message["callback_function"] = "cb";
        if (!message.contains("params")) message["params"] = "{}";
        post(message);
        ASSERT_TRUE(Assistant::finish_requests(30s)) << message.dump();
    }
    EXPECT_TRUE(mock().requests().empty());
    EXPECT_TRUE(calls_of("cb").empty());
    EXPECT_TRUE(logged("[API::post_webview_ajax_request] the page's path is not a path on the web host; not sent"));
    EXPECT_TRUE(logged(handler_tag + " callback_function is not a function name; the request is not made"));
}

// The UI thread lets go of the previous request's handle only once that
// request has finished; both callbacks come, in the order the requests end.
TEST_F(BridgeTest, ASecondPageRequestWaitsForTheFirstToFinish) {
    sign_in();
    mock_reply held = mock_reply::json({{"n", 1}}, 201);
    held.hold = true;
    held.times = 1;
    mock().script("POST", "/api/first", held);
    mock().script("POST", "/api/second", mock_reply::json({{"n", 2}}, 201));
    bool ready = true;
    Assistant::on_respond_to_webview_events(
        ready, {{"event", "ajax_post"}, {"url", "/api/first"}, {"callback_function", "one"}, {"params", "{}"}});
    ASSERT_TRUE(eventually([] { return mock().requests("POST", "/api/first").size() == 1; }));

    std::atomic<bool> second_returned{false};
    std::thread second([&] {
        bool page_ready = true;
        Assistant::on_respond_to_webview_events(
            page_ready, {{"event", "ajax_post"}, {"url", "/api/second"}, {"callback_function", "two"}, {"params", "{}"}});
        second_returned = true;
    });
    // The second request runs beside the held first, but its message's
    // handling waits for the first.
    ASSERT_TRUE(eventually([] { return mock().requests("POST", "/api/second").size() == 1; }));
    ASSERT_TRUE(eventually([&] { return shell.queued_event_count() >= 1; }));
    EXPECT_FALSE(second_returned.load());
    mock().release();
    second.join();
    EXPECT_TRUE(second_returned.load());
    ASSERT_TRUE(Assistant::finish_requests(30s));
    std::vector<std::string> callbacks;
    for (const std::string& script : page_scripts(10)) {
        if (script.compare(0, 3, "one") == 0 || script.compare(0, 3, "two") == 0) callbacks.push_back(script);
    }
    EXPECT_EQ(callbacks, (std::vector<std::string>{R"(two({"n":2});)", R"(one({"n":1});)"}));
}

// ---- The window's side ----

TEST_F(BridgeTest, OnlyTheCachedPageItselfIsHeard) {
    const std::string address = page.address();
    ASSERT_EQ(address.compare(0, 8, "file:///"), 0) << address;
    const std::string folder = address.substr(0, address.rfind('/') + 1);
    for (const std::string& source : std::vector<std::string>{"https://evil.example/wlx.html", "file:///etc/wlx.html", folder + "other.html",
                                     address + "?x=1", folder + "wlx.html/", "", "about:blank",
                                     "data:text/html,hi", folder + "wlx%2Fwlx.html", "http://localhost/wlx.html"}) {
        shell.clear_records();
        ASSERT_TRUE(web_view.deliver_web_message(source, R"({"event":"quit"})"));
        EXPECT_TRUE(shell.calls().empty()) << source;
    }
    EXPECT_TRUE(logged("[windows_ui]ASSISTANT: web message from another document dropped: https://evil.example/wlx.html"));
    for (const std::string& source : std::vector<std::string>{address, address + "#settings", "FILE://" + address.substr(7),
                                     "file://localhost" + address.substr(7), folder + "%77lx.html"}) {
        shell.clear_records();
        ASSERT_TRUE(web_view.deliver_web_message(source, R"({"event":"quit"})"));
        EXPECT_EQ(shell.calls_named("quit").size(), 1u) << source;
    }
}

TEST(AssistantPageAddressTest, AWindowsPathIsHeardInTheBrowsersSpelling) {
    EXPECT_EQ(Wendlow::UI::file_address_of("C:/Users/Ann Lee/AppData/Local/Wendlow/wlx/wlx.html"),
              "file:///C:/Users/Ann%20Lee/AppData/Local/Wendlow/wlx/wlx.html");
    EXPECT_EQ(Wendlow::UI::file_address_of("/home/ann/x#1?/w\xc3\xa9.html"), "file:///home/ann/x%231%3F/w%C3%A9.html");
    EXPECT_EQ(Wendlow::UI::file_address_of("//server/share/wlx.html"), "file://server/share/wlx.html");

}

TEST_F(BridgeTest, ADriveLetterAndEscapesMayBeSpelledEitherWay) {
    assistant_window_bridge windows(shell, nullptr,
                                    Wendlow::UI::file_address_of("C:/Users/Ann Lee/AppData/Local/Wendlow/wlx/wlx.html"));
    EXPECT_TRUE(windows.is_page_address("file:///c:/Users/Ann%20Lee/AppData/Local/Wendlow/wlx/wlx.html"));
    EXPECT_TRUE(windows.is_page_address("file:///C:/Users/Ann Lee/AppData/Local/Wendlow/wlx/wlx.html"));
    EXPECT_TRUE(windows.is_page_address("file:///C:/Users/Ann%20Lee/AppData/Local/Wendlow/wlx/wlx.html#top"));
    EXPECT_FALSE(windows.is_page_address("file:///D:/Users/Ann%20Lee/AppData/Local/Wendlow/wlx/wlx.html"));
    EXPECT_FALSE(windows.is_page_address("file:///C:/users/ann lee/AppData/Local/Wendlow/wlx/wlx.html"));
    EXPECT_FALSE(windows.is_page_address("file:///C:/Users/Ann%20Lee/AppData/Local/Wendlow/wlx%5Cwlx.html"));
}

TEST_F(BridgeTest, TheResizeAnswerGoesBackToTheWindowOnly) {
    post({{"event", "resize_frame_ready"}, {"width", 600}, {"height", 870}});
    post_text(R"({"event":"resize_frame_ready","width":600.5,"height":4294967296})");
    post_text(R"({"event":"resize_frame_ready"})");
    ASSERT_EQ(page.resizes.size(), 3u);
    EXPECT_EQ(page.resizes[0].width, 600);
    EXPECT_EQ(page.resizes[0].height, 870);
    EXPECT_EQ(page.resizes[1].width, 0);
    EXPECT_EQ(page.resizes[1].height, 0);
    EXPECT_EQ(page.resizes[2].width, 0);
    EXPECT_FALSE(logged(not_recognized));
    EXPECT_TRUE(shell.calls().empty());
}

TEST_F(BridgeTest, TheViewNeverLeavesThePageAndWebAddressesOpenInTheBrowser) {
    EXPECT_EQ(web_view.view().navigations, std::vector<std::string>{page.address()});
    EXPECT_TRUE(web_view.page_navigates(page.address(), false)) << "a reload";
    EXPECT_TRUE(web_view.page_navigates(page.address() + "#x"));

    struct away_case {
        std::string address;
        bool opened;
    };
    const std::vector<away_case> away = {
        {"https://app.example/dashboard", true}, {"http://app.example/x", true},   {"HTTPS://app.example/", true},
        {"javascript:alert(1)", false},         {"file:///etc/passwd", false},    {"wendlow://assistant/open", false},
        {"data:text/html,<b>x</b>", false},     {"about:blank", false},           {"https://a b.example/", false},
        {"https://user:pw@app.example/", false},
    };
    for (const away_case& one : away) {
        shell.clear_records();
        EXPECT_FALSE(web_view.page_navigates(one.address)) << one.address;
        EXPECT_EQ(shell.calls_named("ux_open_url"),
                  one.opened ? std::vector<std::string>{one.address} : std::vector<std::string>{})
            << one.address;
        shell.clear_records();
        EXPECT_TRUE(web_view.request_new_window(one.address)) << one.address;
        EXPECT_EQ(shell.calls_named("ux_open_url").size(), one.opened ? 1u : 0u) << one.address;
    }
    EXPECT_TRUE(logged("[windows_ui]ASSISTANT: navigation away from the page cancelled: https://app.example/dashboard"));
    EXPECT_TRUE(logged("[windows_ui]ASSISTANT: new window denied: javascript:alert(1)"));
    EXPECT_FALSE(logged("pw@"));

    // The window's own document from text, once it said so, and only once.
    page.bridge.expect_document_from_text();
    EXPECT_TRUE(web_view.page_navigates("data:text/html;charset=utf-8;base64,PGgyPg==", false));
    EXPECT_FALSE(web_view.page_navigates("data:text/html;charset=utf-8;base64,PGgyPg==", false));
    EXPECT_TRUE(web_view.request_new_window(page.address())) << "even the page gets no new window";
}

// ---- What the log keeps ----

TEST_F(BridgeTest, TheLogCopyOfAMessageKeepsNoSecretAtAnyDepth) {
    sign_in();
    settings().set_debug_log_level(0xffff);
    const std::string params = R"({"user":{"Password":"pw-in-params","note":"ok"},"list":[{"api_token":"tk-in-params"}]})";
    // The page request below goes through this proxy: a closed port on
    // loopback, so it fails at once.
    post({{"event", "set_proxy_settings"},
          {"server", "127.0.0.1"},
          {"port", "9"},
          {"username", "proxy-user-name"},
          {"password", "proxy-pass-word"},
          {"callback_function", "cb"}});
    post({{"event", "ajax_post"},
          {"url", "/api/x"},
          {"callback_function", "cb"},
          {"params", params},
          {"deep", {{"a", {{"b", {{"c", {{"SECRET", "secret-deep"}, {"Authorization", "bearer-deep"}}}}}}}}},
          {"copied", "data-key-0123456789abcdef"}});
    // A member name is compared as the page meant it, escapes decoded.
    post_text(R"({"event":"open_settings","pass\u0077ord":"escaped-name-secret"})");
    ASSERT_TRUE(Assistant::finish_requests(30s));
    const std::string log = guard.log_text();
    for (const char* secret : {"proxy-user-name", "proxy-pass-word", "pw-in-params", "tk-in-params", "secret-deep",
                               "bearer-deep", "data-key-0123456789abcdef", "escaped-name-secret"}) {
        EXPECT_EQ(log.find(secret), std::string::npos) << secret;
    }
    EXPECT_TRUE(logged("[windows_ui]ASSISTANT: WebMessageReceived"));
    EXPECT_TRUE(logged(R"("server":"127.0.0.1")")) << "what is no secret stays readable";
    EXPECT_TRUE(logged(R"(\"note\":\"ok\")"));
    EXPECT_TRUE(logged(R"("password":"[redacted]")"));
}

TEST_F(BridgeTest, RepliesToThePageAreNotLogged) {
    sign_in();
    settings().set_debug_log_level(0xffff);
    mock().script("POST", "/api/token", mock_reply::json({{"session", "reply-secret-value"}}, 201));
    post({{"event", "ajax_post"}, {"url", "/api/token"}, {"callback_function", "WLX.got"}, {"params", R"({"q":"request-body-value"})"}});
    ASSERT_TRUE(Assistant::finish_requests(30s));
    std::string reply_script;
    for (const std::string& script : page_scripts()) {
        if (script.compare(0, 8, "WLX.got(") == 0) reply_script = script;
    }
    ASSERT_NE(reply_script.find("reply-secret-value"), std::string::npos);
    EXPECT_EQ(Assistant::script_for_log(reply_script), "WLX.got([reply not logged]);");
    EXPECT_EQ(Assistant::script_for_log("WLX.client.swapFocus(false);"), "WLX.client.swapFocus(false);");
    const std::string log = guard.log_text();
    EXPECT_EQ(log.find("reply-secret-value"), std::string::npos);
    EXPECT_TRUE(logged("[network:request:get_response] _body [redacted]")) << "nor the request layer the page's body";
}

TEST(AssistantBridgeJsonTest, DeepOrBrokenTextIsNeverParsed) {
    using Wendlow::UI::parse_page_json;
    EXPECT_TRUE(parse_page_json(std::string(64, '[') + std::string(64, ']')));
    EXPECT_FALSE(parse_page_json(std::string(65, '[') + std::string(65, ']')));
    EXPECT_FALSE(parse_page_json(std::string(100000, '[')));
    EXPECT_TRUE(parse_page_json("\"" + std::string(100, '[') + "\"")) << "brackets inside a text are no nesting";
    EXPECT_TRUE(parse_page_json(R"(["\"[[[["])"));
    EXPECT_FALSE(parse_page_json("{\"a\":\"\xff\"}")) << "no UTF-8";
    EXPECT_FALSE(parse_page_json(""));
    EXPECT_FALSE(parse_page_json("{} {}"));
}

TEST(AssistantBridgeJsonTest, SecretMemberNames) {
    for (const char* name : {"password", "Password", "proxy_password_hash", "api_key", "analytic_api_key", "TOKEN",
                             "access_token", "username", "user_name", "secret", "Authorization", "cookie", "credentials"}) {
        EXPECT_TRUE(Wendlow::UI::is_secret_member_name(name)) << name;
    }
    for (const char* name : {"event", "url", "duration", "server", "port", "params", "callback_function", "newHeight"}) {
        EXPECT_FALSE(Wendlow::UI::is_secret_member_name(name)) << name;
    }
}

// ---- The bootstrap script ----

TEST_F(BridgeTest, TheBootstrapScriptHandsTheKeyToTheCachedPagesTopFrameOnly) {
    settings().set_data_key("k\"ey\\with\nbreak");
    settings().set_ui_sounds_on(true);
    const std::string script = Wendlow::UI::assistant_bootstrap_script();
    const std::string expected =
        "(function(){var page=\"" + page.address() +
        "\";try{if(window.top!==window||location.href.split('#')[0]!==new URL(page).href){return;}}catch(e){return;}"
        "var hostKey=\"k\\\"ey\\\\with\\u000abreak\";var hostSoundsOn=true;var stored;Object.defineProperty(window,"
        "'WLDATA',{configurable:true,enumerable:true,get:function(){return stored;},set:function(v){if(v&&typeof v==="
        "'object'){v.analytic_api_key=hostKey;v.ui_sounds_on=hostSoundsOn;}stored=v;}});})();";
    EXPECT_EQ(script, expected);

    settings().set_data_key("");
    settings().set_ui_sounds_on(false);
    const std::string signed_out = Wendlow::UI::assistant_bootstrap_script();
    EXPECT_NE(signed_out.find("var hostKey=null;var hostSoundsOn=false;"), std::string::npos);
}

}  // namespace
}  // namespace tests
}  // namespace wl
