// The web view's stand-in, which is also the tests' fake: completions and
// events wait for the loop, nothing of a destroyed view runs, and the page's
// side reaches the listener as the runtime would deliver it.
#include "platform/web_view.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/fakes/fake_console.h"
#include "support/fakes/fake_web_view.h"
#include "support/installed.h"

namespace wl {
namespace platform {
namespace {

class recording_listener : public web_view_listener {
public:
    void on_web_message(const web_message& message) override {
        events.push_back("message " + message.source + " " + message.json);
        if (throw_on_message) throw std::runtime_error("listener failed");
    }
    void on_navigation_starting(navigation_starting& navigation) override {
        events.push_back("starting " + navigation.address + (navigation.user_initiated ? " by the user" : ""));
        if (cancel) navigation.cancel = cancel(navigation.address);
    }
    void on_navigation_completed(const navigation_completed& navigation) override {
        events.push_back("completed " + std::string(navigation.success ? "ok" : "failed") + " " +
                         std::to_string(navigation.web_error_status));
        completed_ids.push_back(navigation.navigation_id);
    }
    void on_new_window_requested(new_window_request& request) override {
        events.push_back("new window " + request.address);
        request.deny = !allow_new_windows;
    }
    void on_process_failed(web_view_process_failure failure) override {
        events.push_back("process failed " + std::to_string(static_cast<int>(failure)));
    }
    void on_rasterization_scale_changed(double scale) override {
        events.push_back("scale " + std::to_string(scale));
    }

    std::vector<std::string> events;
    std::vector<std::uint64_t> completed_ids;
    std::function<bool(const std::string&)> cancel;
    bool allow_new_windows = false;
    bool throw_on_message = false;
};

// An environment and a view made through the service, dispatched to the end.
struct made_view {
    std::unique_ptr<web_view_environment> environment;
    std::unique_ptr<web_view> view;
};

made_view make_view(web_view_service& service, web_view_listener& listener, native_window parent = {42}) {
    made_view made;
    service.create_environment("C:/Users/me/AppData/Local/Wendlow",
                               [&](web_view_status, std::unique_ptr<web_view_environment> created) {
                                   made.environment = std::move(created);
                               });
    service.dispatch_pending();
    if (!made.environment) return made;
    made.environment->create_view(parent, listener, [&](web_view_status, std::unique_ptr<web_view> created) {
        made.view = std::move(created);
    });
    service.dispatch_pending();
    return made;
}

TEST(WebViewTest, NothingCompletesBeforeTheLoopDispatchesThenTheStartRunsInOrder) {
    tests::installed<tests::fake_web_view> fake;
    web_view_service& service = current_web_view();
    recording_listener listener;
    EXPECT_TRUE(service.installed_runtime().available());

    std::unique_ptr<web_view_environment> environment;
    ASSERT_TRUE(service
                    .create_environment("C:/Users/me/AppData/Local/Wendlow",
                                        [&](web_view_status, std::unique_ptr<web_view_environment> created) {
                                            environment = std::move(created);
                                        })
                    .succeeded());
    EXPECT_FALSE(environment) << "the environment arrives from the loop, not inside the call";
    EXPECT_EQ(fake.pending(), 1u);
    EXPECT_EQ(service.dispatch_pending(), 1u);
    ASSERT_TRUE(environment);
    EXPECT_EQ(fake.user_data_folders(), std::vector<std::string>{"C:/Users/me/AppData/Local/Wendlow"});

    std::unique_ptr<web_view> view;
    ASSERT_TRUE(environment
                    ->create_view(native_window{42}, listener,
                                  [&](web_view_status, std::unique_ptr<web_view> created) { view = std::move(created); })
                    .succeeded());
    environment.reset();  // the view still comes
    EXPECT_FALSE(view);
    service.dispatch_pending();
    ASSERT_TRUE(view);
    EXPECT_EQ(fake.view().parent, native_window{42});

    // The page is loaded only after its document script is in place.
    std::string registered;
    ASSERT_TRUE(view->add_script_at_document_creation("window.bootstrap = 1;", [&](web_view_status status,
                                                                                    const std::string& id) {
                        EXPECT_TRUE(status.succeeded());
                        registered = id;
                        EXPECT_TRUE(view->navigate("file:///C:/cache/wlx.html").succeeded());
                    })
                    .succeeded());
    EXPECT_TRUE(registered.empty());
    EXPECT_TRUE(listener.events.empty());
    service.dispatch_pending();
    EXPECT_FALSE(registered.empty());
    EXPECT_EQ(listener.events, (std::vector<std::string>{"starting file:///C:/cache/wlx.html", "completed ok 0"}));
    EXPECT_EQ(fake.shown(), std::vector<std::string>{"Assistant: showing file:///C:/cache/wlx.html"});
    const recorded_web_view record = fake.view();
    ASSERT_EQ(record.document_scripts.size(), 1u);
    EXPECT_EQ(record.document_scripts[0].id, registered);
    EXPECT_EQ(record.document_scripts[0].script, "window.bootstrap = 1;");
    EXPECT_EQ(record.navigations, std::vector<std::string>{"file:///C:/cache/wlx.html"});
    EXPECT_EQ(service.dispatch_pending(), 0u);
}

TEST(WebViewTest, ACallThatFailsAtOnceNeverCompletesOneThatFailsLaterCompletesEmpty) {
    const web_view_status refused = web_view_status::failure(static_cast<std::int32_t>(0x80070005u));
    const web_view_status broke = web_view_status::failure(static_cast<std::int32_t>(0x8007139Fu));
    for (const bool at_once : {true, false}) {
        const recording_web_view_service::answer answer =
            at_once ? recording_web_view_service::answer{refused, web_view_status::success()}
                    : recording_web_view_service::answer{web_view_status::success(), broke};
        const std::string name = at_once ? "at once" : "later";

        tests::installed<tests::fake_web_view> fake;
        fake.set_environment_answer(answer);
        int completions = 0;
        web_view_status reported;
        const web_view_status returned = current_web_view().create_environment(
            "C:/data", [&](web_view_status status, std::unique_ptr<web_view_environment> created) {
                ++completions;
                reported = status;
                EXPECT_FALSE(created) << name;
            });
        fake.dispatch_pending();
        EXPECT_EQ(returned.code, at_once ? refused.code : 0) << name;
        EXPECT_EQ(completions, at_once ? 0 : 1) << name;
        if (!at_once) {
            EXPECT_EQ(reported.code, broke.code);
        }

        tests::installed<tests::fake_web_view> views;
        views.set_view_answer(answer);
        recording_listener listener;
        made_view made = make_view(current_web_view(), listener);
        EXPECT_FALSE(made.view) << name;
        EXPECT_EQ(views.views_created(), 0u) << name;

        tests::installed<tests::fake_web_view> scripts;
        scripts.set_script_registration_answer(answer);
        made = make_view(current_web_view(), listener);
        ASSERT_TRUE(made.view);
        completions = 0;
        std::string id = "untouched";
        const web_view_status added = made.view->add_script_at_document_creation(
            "1;", [&](web_view_status status, const std::string& given) {
                ++completions;
                reported = status;
                id = given;
            });
        scripts.dispatch_pending();
        EXPECT_EQ(added.succeeded(), !at_once) << name;
        EXPECT_EQ(completions, at_once ? 0 : 1) << name;
        EXPECT_EQ(id, at_once ? "untouched" : "") << name;
        EXPECT_TRUE(scripts.view().document_scripts.empty()) << name;
    }
}

TEST(WebViewTest, WithoutARuntimeAnEnvironmentFailsAtOnceAsRuntimeMissing) {
    tests::installed<tests::fake_web_view> fake;
    fake.set_runtime({web_view_status::success(), ""});
    EXPECT_FALSE(current_web_view().installed_runtime().available());
    bool completed = false;
    const web_view_status status = current_web_view().create_environment(
        "C:/data", [&](web_view_status, std::unique_ptr<web_view_environment>) { completed = true; });
    EXPECT_TRUE(status.runtime_missing());
    EXPECT_EQ(status.code, web_view_codes::file_not_found);
    EXPECT_EQ(fake.dispatch_pending(), 0u);
    EXPECT_FALSE(completed);

    fake.set_runtime({web_view_status::missing(static_cast<std::int32_t>(0x8007007Eu)), ""});
    EXPECT_EQ(current_web_view().create_environment("C:/data", nullptr).code, static_cast<std::int32_t>(0x8007007Eu));
}

TEST(WebViewTest, ADestroyedViewGetsNoMoreCompletionsOrEvents) {
    tests::installed<tests::fake_web_view> fake;
    recording_listener listener;
    made_view made = make_view(current_web_view(), listener);
    ASSERT_TRUE(made.view);
    bool script_completed = false;
    made.view->execute_script("WLX.client.ping()", [&](web_view_status, const std::string&) { script_completed = true; });
    made.view->navigate("file:///C:/cache/wlx.html");
    made.view.reset();
    fake.dispatch_pending();
    EXPECT_FALSE(script_completed);
    EXPECT_TRUE(listener.events.empty());
    EXPECT_TRUE(fake.shown().empty());
    EXPECT_FALSE(fake.has_open_view());
    EXPECT_TRUE(fake.view().closed);
    EXPECT_FALSE(fake.deliver_web_message("file:///C:/cache/wlx.html", "{}"));
    EXPECT_FALSE(fake.page_navigates("https://example.com/"));
    EXPECT_TRUE(fake.request_new_window("https://example.com/")) << "no view, no window";
}

TEST(WebViewTest, TheListenerDecidesWhichNavigationsGoAhead) {
    tests::installed<tests::fake_web_view> fake;
    recording_listener listener;
    listener.cancel = [](const std::string& address) {
        return address != "about:blank" && address.rfind("file:///C:/cache/", 0) != 0;
    };
    made_view made = make_view(current_web_view(), listener);
    ASSERT_TRUE(made.view);

    EXPECT_FALSE(fake.page_navigates("https://evil.example/"));
    made.view->navigate("file:///C:/cache/wlx.html");
    fake.dispatch_pending();
    EXPECT_TRUE(fake.page_navigates("file:///C:/cache/wlx.html#help", false));
    EXPECT_EQ(listener.events, (std::vector<std::string>{
                                   "starting https://evil.example/ by the user", "completed failed 14",
                                   "starting file:///C:/cache/wlx.html", "completed ok 0",
                                   "starting file:///C:/cache/wlx.html#help", "completed ok 0"}));
    EXPECT_EQ(fake.shown(), (std::vector<std::string>{"Assistant: showing file:///C:/cache/wlx.html",
                                                      "Assistant: showing file:///C:/cache/wlx.html#help"}));
    ASSERT_EQ(listener.completed_ids.size(), 3u);
    EXPECT_LT(listener.completed_ids[0], listener.completed_ids[1]);
    EXPECT_LT(listener.completed_ids[1], listener.completed_ids[2]);

    // A failed load completes as the runtime says, and shows nothing; a
    // document from text starts as about:blank.
    fake.set_navigation_outcome({false, 6, 0});
    made.view->navigate_to_string("<h2>Unable to download Assistant content</h2>");
    fake.dispatch_pending();
    EXPECT_EQ(listener.events.back(), "completed failed 6");
    EXPECT_EQ(listener.events[listener.events.size() - 2], "starting about:blank");
    EXPECT_EQ(fake.shown().size(), 2u);
    EXPECT_EQ(fake.view().documents_from_text,
              std::vector<std::string>{"<h2>Unable to download Assistant content</h2>"});
}

TEST(WebViewTest, NewWindowsAreDeniedUnlessTheListenerLetsThemOpen) {
    tests::installed<tests::fake_web_view> fake;
    web_view_listener defaults;
    made_view made = make_view(current_web_view(), defaults);
    ASSERT_TRUE(made.view);
    EXPECT_TRUE(fake.request_new_window("https://example.com/popup"));

    recording_listener allowing;
    allowing.allow_new_windows = true;
    made_view second = make_view(current_web_view(), allowing);
    ASSERT_TRUE(second.view);
    EXPECT_FALSE(fake.request_new_window("https://example.com/allowed"));
    EXPECT_EQ(allowing.events, std::vector<std::string>{"new window https://example.com/allowed"});
    ASSERT_EQ(fake.view().new_windows.size(), 1u);
    EXPECT_FALSE(fake.view().new_windows[0].denied);
}

TEST(WebViewTest, ThePageSideReachesTheListenerAndTheProgramSideIsRecorded) {
    tests::installed<tests::fake_web_view> fake;
    recording_listener listener;
    made_view made = make_view(current_web_view(), listener);
    ASSERT_TRUE(made.view);
    web_view& view = *made.view;

    EXPECT_TRUE(fake.deliver_web_message("file:///C:/cache/wlx.html", R"({"event":"assistant_ready"})"));
    EXPECT_TRUE(fake.fail_process(web_view_process_failure::renderer_exited));
    EXPECT_TRUE(fake.change_rasterization_scale(1.5));
    EXPECT_EQ(listener.events, (std::vector<std::string>{
                                   R"(message file:///C:/cache/wlx.html {"event":"assistant_ready"})",
                                   "process failed 1", "scale 1.500000"}));

    view.apply_settings({true, false, true});
    view.set_visible(false);
    view.set_bounds({0, 0, 300, 200});
    view.set_rasterization_scale(2.0);
    view.set_detects_monitor_scale_changes(false);
    view.set_default_background({10, 10, 10, 255});
    view.move_focus();
    view.notify_parent_window_moved();
    view.post_web_message_as_json(R"({"state":1})");
    EXPECT_FALSE(view.set_rasterization_scale(0).succeeded());

    std::vector<std::string> results;
    fake.set_script_answer([](const std::string& script) {
        if (script == "WLX.client.ping()") return std::make_pair(web_view_status::success(), std::string("\"pong\""));
        return std::make_pair(web_view_status::failure(static_cast<std::int32_t>(0x80004005u)), std::string("null"));
    });
    const auto keep = [&](web_view_status status, const std::string& json) {
        results.push_back((status.succeeded() ? "ok " : "failed ") + json);
    };
    view.execute_script("WLX.client.ping()", keep);
    view.execute_script("throw 1", keep);
    view.execute_script("location.reload();", nullptr);
    std::string first;
    view.add_script_at_document_creation("a();", [&](web_view_status, const std::string& id) { first = id; });
    view.add_script_at_document_creation("b();", nullptr);
    fake.dispatch_pending();
    EXPECT_EQ(results, (std::vector<std::string>{"ok \"pong\"", "failed null"}));
    view.remove_script_at_document_creation(first);

    const recorded_web_view record = fake.view();
    EXPECT_FALSE(record.settings.default_script_dialogs);
    EXPECT_EQ(record.settings_applied, 1);
    EXPECT_FALSE(record.visible);
    EXPECT_EQ(record.bounds, (web_view_bounds{0, 0, 300, 200}));
    EXPECT_EQ(record.rasterization_scale, 2.0);
    EXPECT_FALSE(record.detects_monitor_scale_changes);
    EXPECT_EQ(record.background, (web_view_colour{10, 10, 10, 255}));
    EXPECT_EQ(record.focus_moves, 1);
    EXPECT_EQ(record.parent_moves, 1);
    EXPECT_EQ(record.posted_messages, std::vector<std::string>{R"({"state":1})"});
    EXPECT_EQ(record.executed_scripts,
              (std::vector<std::string>{"WLX.client.ping()", "throw 1", "location.reload();"}));
    ASSERT_EQ(record.document_scripts.size(), 1u);
    EXPECT_EQ(record.document_scripts[0].script, "b();");
    EXPECT_EQ(record.removed_script_ids, std::vector<std::string>{first});
}

TEST(WebViewTest, WhatLeavesTheProgramsCallbacksIsDroppedAndCounted) {
    tests::installed<tests::fake_web_view> fake;
    recording_listener listener;
    listener.throw_on_message = true;
    made_view made = make_view(current_web_view(), listener);
    ASSERT_TRUE(made.view);
    EXPECT_TRUE(fake.deliver_web_message("file:///C:/cache/wlx.html", "{}"));
    made.view->execute_script("1", [](web_view_status, const std::string&) { throw std::logic_error("completion"); });
    fake.dispatch_pending();
    EXPECT_EQ(fake.dropped_exceptions(), 2u);
}

TEST(WebViewTest, CompletionsThatLeadToCompletionsForeverStillLetTheLoopGoOn) {
    tests::installed<tests::fake_web_view> fake;
    recording_listener listener;
    made_view made = make_view(current_web_view(), listener);
    ASSERT_TRUE(made.view);
    web_view* view = made.view.get();
    std::function<void(web_view_status, const std::string&)> again = [&](web_view_status, const std::string&) {
        view->execute_script("again()", again);
    };
    view->execute_script("again()", again);
    EXPECT_EQ(fake.dispatch_pending(), 10000u);
    EXPECT_EQ(fake.pending(), 1u);
}

#ifndef _WIN32
TEST(WebViewTest, TheLinuxStandInPrintsWhatTheUserWouldSee) {
    tests::installed<tests::fake_console> console;
    web_view_service& stand_in = current_web_view();
    EXPECT_TRUE(stand_in.installed_runtime().available());
    recording_listener listener;
    made_view made = make_view(stand_in, listener);
    ASSERT_TRUE(made.view);
    made.view->navigate("file:///home/me/.local/share/Wendlow/assistant/wlx.html");
    EXPECT_TRUE(console.lines().empty());
    stand_in.dispatch_pending();
    EXPECT_EQ(console.lines(),
              std::vector<std::string>{"Assistant: showing file:///home/me/.local/share/Wendlow/assistant/wlx.html"});
}
#endif

}  // namespace
}  // namespace platform
}  // namespace wl
