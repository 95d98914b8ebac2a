// The UI core's queues and readiness: the six-entry limits that drop the
// oldest entry, the empty queue's UI_EVENT_NONE, the log lines, two threads
// at once, send_js through ui::instance, on_window_ready, the check of the
// addresses opened, and the one creation of the process's UI object.

#include "ui_core/ui.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "support/config_guard.h"
#include "support/recording_ui.h"

namespace wl {
namespace tests {
namespace {

ui_event alert_event(const std::string& text) {
    ui_event event;
    event.kind = UI_EVENT_ALERT;
    event.alert = text;
    return event;
}

class UiQueuesTest : public ::testing::Test {
protected:
    UiQueuesTest() { guard.settings().set_debug_log_level(static_cast<std::int32_t>(0xffff)); }

    bool logged(const std::string& part) const { return guard.log_text().find(part) != std::string::npos; }

    config_guard guard;
    installed_ui<recording_ui> ui_object;
};

TEST_F(UiQueuesTest, SeventhEventDropsTheOldestAndKeepsTheSixNewestInOrder) {
    for (int i = 1; i <= 7; ++i) {
        ui_object.queue_event(alert_event("alert " + std::to_string(i)));
    }
    EXPECT_EQ(ui_object.queued_event_count(), 6u);
    EXPECT_TRUE(logged("[WLALERT] ui::queue_event(\"5\") size is now: 6"));
    EXPECT_FALSE(logged("size is now: 7"));
    for (int i = 2; i <= 7; ++i) {
        const ui_event event = ui_object.pop_event();
        EXPECT_EQ(event.kind, UI_EVENT_ALERT);
        EXPECT_EQ(event.alert, "alert " + std::to_string(i));
    }
    EXPECT_EQ(ui_object.pop_event().kind, UI_EVENT_NONE);
}

TEST_F(UiQueuesTest, EmptyQueueGivesNoneWithEmptyFieldsAndRecordsNoPop) {
    const ui_event event = ui_object.pop_event();
    EXPECT_EQ(event.kind, UI_EVENT_NONE);
    EXPECT_TRUE(event.url.empty());
    EXPECT_TRUE(event.alert.empty());
    EXPECT_FALSE(event.script.has_value());
    EXPECT_FALSE(event.ugs.has_value());
    EXPECT_FALSE(event.meeting.has_value());
    EXPECT_TRUE(ui_object.popped_events().empty());
}

TEST_F(UiQueuesTest, EventsKeepEveryFieldThroughTheQueue) {
    ui_event meeting;
    meeting.kind = UI_EVENT_MEETING;
    meeting.alert = "Stand-up";
    meeting.meeting = WLCore::Network::API::MeetingInfo{"2026-12-26T11:00:00Z", "https://meet.example/1"};
    ui_event ugs;
    ugs.kind = UI_EVENT_UGS;
    ugs.ugs = WLCore::Network::API::UserGlobalState{};
    ugs.ugs->state_type = 2;
    ui_object.queue_event(meeting);
    ui_object.queue_event(ugs);

    const ui_event first = ui_object.pop_event();
    ASSERT_EQ(first.kind, UI_EVENT_MEETING);
    ASSERT_TRUE(first.meeting.has_value());
    EXPECT_EQ(first.meeting->meeting_url, "https://meet.example/1");
    EXPECT_EQ(first.meeting->expires_at, "2026-12-26T11:00:00Z");
    const ui_event second = ui_object.pop_event();
    ASSERT_TRUE(second.ugs.has_value());
    EXPECT_EQ(second.ugs->state_type, 2);
    ASSERT_EQ(ui_object.popped_events().size(), 2u);
    EXPECT_EQ(ui_object.popped_events()[0].kind, UI_EVENT_MEETING);
}

TEST_F(UiQueuesTest, SeventhAlertPushesOutTheOldestText) {
    for (int i = 1; i <= 7; ++i) {
        ui_object.queue_alert_message("text " + std::to_string(i));
    }
    EXPECT_TRUE(logged("Join Meeting: Queued Alert Message"));
    EXPECT_TRUE(logged("[WLALERT] ui::queue_alert_message(\"text 7\") size is now: 6"));
    for (int i = 2; i <= 7; ++i) {
        EXPECT_EQ(ui_object.pop_alert_message().value_or("none"), "text " + std::to_string(i));
    }
    EXPECT_FALSE(ui_object.pop_alert_message().has_value());
}

// One thread queues while the UI thread takes: every event that comes out
// is whole, in the order queued, and never more than six wait.
TEST_F(UiQueuesTest, ProducerThreadAndUiThreadShareBothQueues) {
    constexpr int count = 2000;
    std::atomic<bool> done{false};
    std::thread producer([&] {
        for (int i = 0; i < count; ++i) {
            ui_object.queue_event(alert_event(std::to_string(i)));
            ui_object.queue_alert_message(std::to_string(i));
        }
        done.store(true);
    });
    int last_event = -1;
    int last_alert = -1;
    bool ordered = true;
    auto take = [&] {
        const ui_event event = ui_object.pop_event();
        if (event.kind == UI_EVENT_ALERT) {
            const int number = std::stoi(event.alert);
            ordered = ordered && number > last_event;
            last_event = number;
        }
        if (auto text = ui_object.pop_alert_message()) {
            const int number = std::stoi(*text);
            ordered = ordered && number > last_alert;
            last_alert = number;
        }
        EXPECT_LE(ui_object.queued_event_count(), 6u);
        EXPECT_LE(ui_object.queued_alert_count(), 6u);
    };
    for (int round = 0; round < 100000 && !done.load(); ++round) {
        take();
    }
    producer.join();
    for (int round = 0; round < 7; ++round) {
        take();
    }
    EXPECT_TRUE(ordered);
    EXPECT_EQ(last_event, count - 1);
    EXPECT_EQ(last_alert, count - 1);
}

TEST_F(UiQueuesTest, SendJsQueuesOneScriptEventEachOnTheInstanceInOrder) {
    ui::send_js("window.first();");
    ui::send_js("window.second();");
    EXPECT_TRUE(ui_object.scripts().empty());  // nothing runs before the UI thread takes them
    const ui_event first = ui_object.pop_event();
    const ui_event second = ui_object.pop_event();
    EXPECT_EQ(first.kind, UI_EVENT_SEND_JS);
    EXPECT_EQ(first.script.value_or(""), "window.first();");
    EXPECT_EQ(second.script.value_or(""), "window.second();");
    EXPECT_TRUE(logged("[WLALERT] ui::queue_event(\"8\") size is now: 2"));
}

TEST_F(UiQueuesTest, WindowReadyRecordsTheVersionAndShowsTheAssistantWhenSignedOut) {
    guard.settings().set_last_version_launched("3.0.0.0");
    ASSERT_FALSE(guard.settings().is_authenticated());
    ASSERT_FALSE(ui_object.is_initialized());
    ui_object.on_window_ready();
    EXPECT_TRUE(ui_object.is_initialized());
    EXPECT_EQ(guard.settings().get_last_version_launched(), "3.4.4.1");
    EXPECT_NE(config_guard::read_file(guard.settings_file()).find("3.4.4.1"), std::string::npos);
    EXPECT_EQ(ui_object.calls_named("show_assistant_window").size(), 1u);
}

TEST_F(UiQueuesTest, WindowReadyWhenSignedInShowsTheAssistantOnlyWhenAsked) {
    guard.settings().set_account_key("account-key-1");
    guard.settings().set_data_key("data-key-1");
    ASSERT_TRUE(guard.settings().is_authenticated());
    ui_object.on_window_ready();
    EXPECT_TRUE(ui_object.calls_named("show_assistant_window").empty());

    ui_object.set_open_assistant_on_ready(true);
    ui_object.on_window_ready();
    EXPECT_EQ(ui_object.calls_named("show_assistant_window").size(), 1u);
}

TEST_F(UiQueuesTest, ConstructionAndDestructionAreLogged) {
    guard.clear_log();
    { recording_ui other; }
    EXPECT_TRUE(logged("[common_ui]ctor"));
    EXPECT_TRUE(logged("[common_ui]dtor"));
}

TEST_F(UiQueuesTest, FocusTrayStateIsTimerForATimerElseFocusProgress) {
    timer_info timer;
    timer.is_timer = true;
    ui_object.set_focus_tray_state(timer);
    timer.is_timer = false;
    ui_object.set_focus_tray_state(timer);
    EXPECT_EQ(ui_object.calls_named("set_tray_state"),
              (std::vector<std::string>{std::to_string(TRAY_STATE_TIMER), std::to_string(TRAY_STATE_FOCUS_PROGRESS)}));
}

// Only complete addresses of the web reach the shell, from any caller: no
// file, program or other scheme is opened for the service.
TEST_F(UiQueuesTest, OnlyAbsoluteHttpAndHttpsAddressesReachTheShell) {
    const std::vector<std::string> refused = {"file:///etc/passwd", "javascript:alert(1)", "ms-settings:privacy",
                                              "", "//host/path", "https:///nohost", "calc.exe"};
    for (const std::string& address : refused) ui_object.ux_open_url(address);
    ui_object.ux_open_url("ftp://files.example/x?token=secret-token-1");
    EXPECT_TRUE(ui_object.calls_named("ux_open_url").empty());
    EXPECT_TRUE(logged("not opened: file:///etc/passwd"));
    // What follows the path of a refused address (a token, say) is not logged.
    EXPECT_TRUE(logged("not opened: ftp://files.example/x"));
    EXPECT_FALSE(logged("secret-token-1"));

    ui_object.ux_open_url("https://app.example/dashboard?tab=1");
    ui_object.ux_open_url("http://app.example/");
    EXPECT_EQ(ui_object.calls_named("ux_open_url"),
              (std::vector<std::string>{"https://app.example/dashboard?tab=1", "http://app.example/"}));
}

// The process's own object: none before the program made one (a caller
// then fails loudly), made once by the factory with InitInstance run once
// before any other thread sees it, the same object for every later call.
// It lives until the process ends, so the test's settings object must not be
// touched by it afterwards: the factory's object is a recording UI that only
// records.
class initialising_ui : public recording_ui {
public:
    void InitInstance() override {
        recording_ui::InitInstance();
        seen_during_init = &ui::instance();  // the object under construction, on this thread
    }
    ui* seen_during_init = nullptr;
};

TEST(UiInstanceTest, NoneWithoutAFactoryThenCreatedOnceAndPublishedWhole) {
    config_guard guard;
    EXPECT_THROW(ui::instance(), std::logic_error);

    int made = 0;
    initialising_ui* created = nullptr;
    ui::set_factory([&]() -> std::unique_ptr<ui> {
        ++made;
        auto object = std::make_unique<initialising_ui>();
        created = object.get();
        return object;
    });
    ui& first = ui::instance();
    ui& second = ui::instance();
    ui* from_another_thread = nullptr;
    std::thread([&] { from_another_thread = &ui::instance(); }).join();
    ui::set_factory(nullptr);
    EXPECT_EQ(&first, &second);
    EXPECT_EQ(&first, from_another_thread);
    EXPECT_EQ(made, 1);
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->calls_named("InitInstance").size(), 1u);
    EXPECT_EQ(created->seen_during_init, &first);

    {
        installed_ui<recording_ui> replacement;
        EXPECT_EQ(&ui::instance(), static_cast<ui*>(&replacement));
        EXPECT_TRUE(replacement.calls_named("InitInstance").empty());
    }
    EXPECT_EQ(&ui::instance(), &first);
}

}  // namespace
}  // namespace tests
}  // namespace wl
