// The headless desktop: what the Linux program runs its windows, loop and
// tray on, and what the shell's tests drive through the fake. Messages reach
// handlers as the system sends them, controls behave as their kind does,
// timers fall due with the clock, and the notification area keeps what a
// user would see.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/dialogs.h"
#include "platform/headless_desktop.h"
#include "platform/message_loop.h"
#include "platform/notification_area.h"
#include "platform/unicode.h"
#include "resources/resource_ids.h"
#include "support/fakes/fake_clock.h"
#include "support/fakes/fake_console.h"
#include "support/fakes/fake_desktop.h"

namespace wl {
namespace platform {
namespace {

using std::chrono::milliseconds;
using tests::fake_desktop;
using tests::installed;

// Writes one line per event, so a test can compare what arrived.
class recording_handler : public window_handler {
public:
    void on_init(native_window self) override {
        window = self;
        events.push_back("init");
    }
    void on_command(native_window, const command_event& command) override {
        events.push_back("command " + std::to_string(command.id) + " code " + std::to_string(command.code) +
                         (command.control ? " from control" : ""));
    }
    void on_timer(native_window, std::uintptr_t id) override { events.push_back("timer " + std::to_string(id)); }
    void on_close(native_window) override { events.push_back("close"); }
    void on_destroy(native_window) override { events.push_back("destroy"); }
    void on_activate(native_window, bool active) override { events.push_back(active ? "active" : "inactive"); }
    void on_size(native_window, size_kind kind, std::int32_t width, std::int32_t height) override {
        events.push_back("size " + std::to_string(static_cast<int>(kind)) + " " + std::to_string(width) + "x" +
                         std::to_string(height));
    }
    void on_show(native_window, bool shown, bool by_call) override {
        events.push_back(std::string(shown ? "shown" : "hidden") + (by_call ? " by call" : ""));
    }
    void on_system_command(native_window, system_command_kind kind) override {
        events.push_back("system command " + std::to_string(static_cast<int>(kind)));
    }
    void on_key_down(native_window, std::uintptr_t key) override { events.push_back("key " + std::to_string(key)); }
    void on_dpi_changed(native_window, std::uint32_t dpi, const rect* suggested) override {
        events.push_back("dpi " + std::to_string(dpi) +
                         (suggested ? " at " + std::to_string(suggested->left) + "," + std::to_string(suggested->top) +
                                          " " + std::to_string(suggested->width()) + "x" +
                                          std::to_string(suggested->height())
                                    : std::string(" without rectangle")));
    }
    void on_taskbar_created(native_window) override { events.push_back("taskbar created"); }
    void on_taskbar_button_created(native_window) override { events.push_back("taskbar button created"); }
    void on_app_message(native_window, std::uint32_t number, std::uintptr_t wparam, std::intptr_t lparam) override {
        events.push_back("app " + std::to_string(number) + " " + std::to_string(wparam) + " " + std::to_string(lparam));
    }
    void on_tray_callback(native_window, const tray_event& event) override {
        events.push_back("tray " + std::to_string(static_cast<int>(event.what)) + " code " + std::to_string(event.code));
    }
    bool on_query_end_session(native_window) override {
        events.push_back("query end session");
        if (throw_on_query) throw std::runtime_error("query failed");
        return agree_to_end;
    }
    void on_end_session(native_window, bool ending) override {
        events.push_back(ending ? "end session" : "end session called off");
    }
    void on_uncaught(native_window, const std::string& what) noexcept override { events.push_back("uncaught " + what); }

    native_window window;
    std::vector<std::string> events;
    bool agree_to_end = true;
    bool throw_on_query = false;
};

TEST(HeadlessDesktopTest, DialogIsMadeFromItsRealTemplateAndHearsItsInitBeforeCreateReturns) {
    installed<fake_desktop> desktop;
    dialog_service& dialogs = current_dialogs();
    recording_handler handler;
    const created_window made = dialogs.create_dialog(IDD_TROUBLESHOOTING, handler);
    ASSERT_TRUE(made.window);
    EXPECT_EQ(handler.window, made.window);
    EXPECT_EQ(handler.events, std::vector<std::string>{"init"});
    EXPECT_EQ(dialogs.handler_of(made.window), &handler);
    EXPECT_FALSE(dialogs.is_visible(made.window)) << "the template has no visible style";

    EXPECT_EQ(dialogs.control_text(made.window, IDC_CONTACT_SUPPORT), "Contact Support");
    EXPECT_EQ(dialogs.control_text(made.window, IDC_SUPPORT_INFO), "");
    EXPECT_TRUE(dialogs.set_control_text(made.window, IDC_SUPPORT_INFO, "Version 3.4.4.1\r\nUser: \xC3\xA9"));
    EXPECT_EQ(dialogs.control_text(made.window, IDC_SUPPORT_INFO), "Version 3.4.4.1\r\nUser: \xC3\xA9");
    EXPECT_FALSE(dialogs.set_control_text(made.window, 4242, "no such control"));
    EXPECT_TRUE(dialogs.check_button(made.window, IDC_LOG_ERRORS, true));
    EXPECT_TRUE(dialogs.is_button_checked(made.window, IDC_LOG_ERRORS));
    EXPECT_TRUE(dialogs.check_radio_button(made.window, IDC_CLICK_OPENS_ASSISTANT, IDC_CLICK_OPENS_MENU,
                                           IDC_CLICK_OPENS_MENU));
    EXPECT_TRUE(dialogs.is_button_checked(made.window, IDC_CLICK_OPENS_MENU));
    EXPECT_FALSE(dialogs.is_button_checked(made.window, IDC_CLICK_OPENS_ASSISTANT));
    EXPECT_TRUE(dialogs.enable_control(made.window, IDC_SEND_DEBUG_LOG, false));
    EXPECT_FALSE(dialogs.is_control_enabled(made.window, IDC_SEND_DEBUG_LOG));

    handler.events.clear();
    EXPECT_TRUE(dialogs.show_window(made.window, show_command::show));
    EXPECT_TRUE(dialogs.is_visible(made.window));
    EXPECT_TRUE(dialogs.is_control_visible(made.window, IDC_COPY_TO_CLIPBOARD));
    EXPECT_EQ(dialogs.foreground_root_owner(), made.window);
    EXPECT_TRUE(dialogs.end_dialog(made.window, 0));
    EXPECT_FALSE(dialogs.is_visible(made.window));
    EXPECT_TRUE(dialogs.is_window(made.window)) << "an ended modeless dialog stays";
    EXPECT_EQ(handler.events, (std::vector<std::string>{"shown by call", "active", "inactive"}));
    EXPECT_EQ(desktop.announcements(), (std::vector<std::string>{"Window shown: Wendlow Troubleshooting",
                                                                 "Window hidden: Wendlow Troubleshooting"}));

    handler.events.clear();
    EXPECT_TRUE(current_message_loop().set_timer(made.window, 3, milliseconds(120)));
    EXPECT_TRUE(dialogs.destroy_window(made.window));
    EXPECT_EQ(handler.events, std::vector<std::string>{"destroy"});
    EXPECT_FALSE(dialogs.is_window(made.window));
    EXPECT_EQ(dialogs.handler_of(made.window), nullptr);
    EXPECT_TRUE(desktop.timers().empty()) << "a window's timers go with it";

    recording_handler unused;
    const created_window missing = dialogs.create_dialog(999, unused);
    EXPECT_FALSE(missing.window);
    EXPECT_EQ(missing.error, 1814u);
    EXPECT_FALSE(missing.error_text.empty());
    EXPECT_TRUE(unused.events.empty());
}

TEST(HeadlessDesktopTest, ClicksDoWhatEachKindOfControlDoesAndReachOnlyWhatIsThere) {
    installed<fake_desktop> desktop;
    dialog_service& dialogs = current_dialogs();
    recording_handler handler;
    const native_window window = dialogs.create_dialog(IDD_TROUBLESHOOTING, handler).window;
    handler.events.clear();

    EXPECT_TRUE(desktop.click(window, IDC_LOG_WARNINGS));
    EXPECT_TRUE(dialogs.is_button_checked(window, IDC_LOG_WARNINGS));
    EXPECT_TRUE(desktop.click(window, IDC_LOG_WARNINGS));
    EXPECT_FALSE(dialogs.is_button_checked(window, IDC_LOG_WARNINGS)) << "an automatic check box toggles";

    dialogs.check_button(window, IDC_LOG_ERRORS, true);
    dialogs.check_button(window, IDC_CLICK_OPENS_ASSISTANT, true);
    EXPECT_TRUE(desktop.click(window, IDC_CLICK_OPENS_MENU));
    EXPECT_TRUE(dialogs.is_button_checked(window, IDC_CLICK_OPENS_MENU));
    EXPECT_FALSE(dialogs.is_button_checked(window, IDC_CLICK_OPENS_ASSISTANT)) << "its group partner is cleared";
    EXPECT_TRUE(dialogs.is_button_checked(window, IDC_LOG_ERRORS)) << "the next group is not";

    dialogs.enable_control(window, IDC_SEND_DEBUG_LOG, false);
    EXPECT_FALSE(desktop.click(window, IDC_SEND_DEBUG_LOG));
    dialogs.show_control(window, IDC_CONTACT_SUPPORT, false);
    EXPECT_FALSE(desktop.click(window, IDC_CONTACT_SUPPORT));
    EXPECT_FALSE(desktop.click(window, 4242));

    EXPECT_EQ(handler.events, (std::vector<std::string>{"command 1064 code 0", "command 1064 code 0",
                                                        "command 1233 code 0"}));
    dialogs.destroy_window(window);
}

TEST(HeadlessDesktopTest, DialogKeyboardMovesTheFocusAndPressesTheDefaultAndCancel) {
    installed<fake_desktop> desktop;
    dialog_service& dialogs = current_dialogs();
    message_loop_service& loop = current_message_loop();
    recording_handler handler;
    const native_window window = dialogs.create_dialog(IDD_TROUBLESHOOTING, handler).window;
    dialogs.show_window(window, show_command::show);
    EXPECT_EQ(dialogs.focused_control(window), IDC_CONTACT_SUPPORT) << "the default focus: the first tab stop";
    handler.events.clear();

    const auto key = [&](std::uintptr_t code) {
        window_message message;
        message.window = window;
        message.number = message_number::key_down;
        message.wparam = code;
        return loop.is_dialog_message(window, message);
    };
    EXPECT_TRUE(key(key_code::tab));
    EXPECT_EQ(dialogs.focused_control(window), IDC_SUPPORT_INFO);
    EXPECT_TRUE(key(key_code::tab));
    EXPECT_EQ(dialogs.focused_control(window), IDC_SEND_DEBUG_LOG);
    dialogs.enable_control(window, IDC_OPEN_CONFIG_DIRECTORY, false);
    EXPECT_TRUE(key(key_code::tab));
    EXPECT_EQ(dialogs.focused_control(window), IDC_COPY_TO_CLIPBOARD) << "a disabled control is passed over";

    EXPECT_TRUE(key(key_code::enter));
    dialogs.set_default_id(window, IDC_COPY_TO_CLIPBOARD);
    EXPECT_TRUE(key(key_code::enter));
    EXPECT_TRUE(key(key_code::escape));
    EXPECT_EQ(handler.events, (std::vector<std::string>{"command 1 code 0", "command 1039 code 0", "command 2 code 0"}));

    window_message other;
    other.window = window;
    other.number = message_number::timer;
    EXPECT_FALSE(loop.is_dialog_message(window, other)) << "only keyboard messages";
    other.number = message_number::key_down;
    other.window = native_window{1};
    EXPECT_FALSE(loop.is_dialog_message(window, other)) << "only the dialog's own";
    dialogs.destroy_window(window);
}

// The Assistant window made hidden, as the shell makes it at start, on a
// fake desktop with a fake clock.
class AssistantWindowTest : public testing::Test {
protected:
    void SetUp() override {
        window = current_dialogs().create_dialog(IDD_ASSISTANT, handler).window;
        ASSERT_TRUE(window);
        handler.events.clear();
    }
    void TearDown() override {
        if (current_dialogs().is_window(window)) current_dialogs().destroy_window(window);
    }

    installed<tests::fake_clock> clock;
    installed<fake_desktop> desktop;
    recording_handler handler;
    native_window window;
};

TEST_F(AssistantWindowTest, LoopGivesPostedMessagesInOrderThenTheQuitThenTimersThatAreDue) {
    message_loop_service& loop = current_message_loop();

    EXPECT_TRUE(loop.set_timer(window, 1, milliseconds(50)));
    EXPECT_TRUE(loop.post_message(window, message_number::app + 100, 0, 0));
    EXPECT_TRUE(loop.post_message(window, message_number::app + 101, 1, -5));
    loop.post_quit(-1);
    EXPECT_FALSE(loop.post_message(native_window{12345}, message_number::app, 0, 0)) << "no such window";

    window_message message;
    ASSERT_TRUE(loop.take_message(message));
    EXPECT_EQ(message.number, message_number::app + 100u);
    loop.translate_and_dispatch(message);
    ASSERT_TRUE(loop.take_message(message));
    loop.translate_and_dispatch(message);
    ASSERT_TRUE(loop.take_message(message));
    EXPECT_TRUE(message.is_quit());
    EXPECT_EQ(message.quit_code(), -1);
    EXPECT_FALSE(loop.take_message(message)) << "the timer is not due yet";

    clock.advance(milliseconds(49));
    EXPECT_FALSE(loop.take_message(message));
    clock.advance(milliseconds(1));
    ASSERT_TRUE(loop.take_message(message));
    EXPECT_EQ(message.number, message_number::timer);
    loop.translate_and_dispatch(message);
    EXPECT_FALSE(loop.take_message(message)) << "once per period";
    clock.advance(milliseconds(50));
    EXPECT_EQ(desktop.pump(), 1u);

    EXPECT_TRUE(loop.set_timer(window, 1, milliseconds(200)));
    clock.advance(milliseconds(100));
    EXPECT_EQ(desktop.pump(), 0u) << "re-arming sets the new period";
    EXPECT_TRUE(loop.kill_timer(window, 1));
    EXPECT_FALSE(loop.kill_timer(window, 1));
    clock.advance(milliseconds(500));
    EXPECT_EQ(desktop.pump(), 0u);

    EXPECT_EQ(handler.events, (std::vector<std::string>{"app 32868 0 0", "app 32869 1 -5", "timer 1", "timer 1"}));
    const std::uint32_t created = loop.register_message("TaskbarCreated");
    EXPECT_GE(created, message_number::registered_first);
    EXPECT_EQ(loop.register_message("TaskbarCreated"), created);
    EXPECT_NE(loop.register_message("TaskbarButtonCreated"), created);
    const std::uint64_t before = loop.tick_count();
    clock.advance(milliseconds(250));
    EXPECT_EQ(loop.tick_count() - before, 250u) << "the tick count follows the platform clock";
}

TEST_F(AssistantWindowTest, WaitSleepsUntilWorkIsDueOrAMessageOrATimerComes) {
    message_loop_service& loop = current_message_loop();

    const auto wait_in_thread = [&](milliseconds work) {
        const auto due = clock.steady_now() + work;
        return std::thread([&loop, due] { loop.wait_for_input(milliseconds(25), due); });
    };

    // The work falls due.
    std::thread waiter = wait_in_thread(milliseconds(250));
    ASSERT_TRUE(clock.await_waiting(1));
    clock.advance(milliseconds(250));
    waiter.join();

    // A message from another thread ends it without time passing.
    waiter = wait_in_thread(milliseconds(1000));
    ASSERT_TRUE(clock.await_waiting(1));
    std::thread([&] { loop.post_message(window, message_number::app, 0, 0); }).join();
    waiter.join();
    EXPECT_EQ(desktop.pump(), 1u);

    // So does a timer before the work.
    ASSERT_TRUE(loop.set_timer(window, 2, milliseconds(40)));
    waiter = wait_in_thread(milliseconds(1000));
    ASSERT_TRUE(clock.await_waiting(1));
    clock.advance(milliseconds(40));
    waiter.join();

    // With a message waiting it does not sleep at all.
    loop.post_quit(0);
    loop.wait_for_input(milliseconds(25), clock.steady_now() + std::chrono::hours(1));
}

TEST_F(AssistantWindowTest, NotificationIconKeepsWhatTheUserSeesWithTipsAndBalloonsCutWhereTheSystemCuts) {
    notification_area_service& area = current_notification_area();
    const notification_icon icon{window, 102};

    icon_change add;
    add.callback_message = 0xA44C;
    desktop.refuse_icon_adds(1);
    EXPECT_FALSE(area.add_icon(icon, add)) << "the system refused";
    EXPECT_TRUE(area.add_icon(icon, add));
    EXPECT_FALSE(area.add_icon(icon, add)) << "while the icon exists an add is refused";
    EXPECT_FALSE(area.modify_icon(notification_icon{window, 7}, add)) << "no such icon";

    icon_change look;
    look.picture = icon_picture::from_resource(IDI_WENDLOW_ATTENTION);
    look.tip = std::string(200, 'x');
    EXPECT_TRUE(area.modify_icon(icon, look));
    auto state = desktop.tray_icon(icon);
    ASSERT_TRUE(state);
    EXPECT_EQ(state->picture_resource, static_cast<std::uint32_t>(IDI_WENDLOW_ATTENTION));
    EXPECT_EQ(state->tip, std::string(127, 'x'));

    // Never half a character: a pair that would straddle the limit goes whole.
    icon_change emoji;
    emoji.tip = std::string(126, 'y') + "\xF0\x9F\x95\x90";
    EXPECT_TRUE(area.modify_icon(icon, emoji));
    EXPECT_EQ(desktop.tray_icon(icon)->tip, std::string(126, 'y'));

    icon_change notice;
    const icon_handle program = current_dialogs().load_icon(IDI_WENDLOW, 16);
    notice.picture = icon_picture{0, program};
    notice.notice = balloon{std::string(70, 't'), std::string(300, 'b'), balloon_icon::user, true};
    EXPECT_TRUE(area.modify_icon(icon, notice));
    const auto balloons = desktop.balloons();
    ASSERT_EQ(balloons.size(), 1u);
    EXPECT_EQ(balloons[0].title, std::string(63, 't'));
    EXPECT_EQ(balloons[0].text, std::string(255, 'b'));
    EXPECT_EQ(balloons[0].picture_resource, static_cast<std::uint32_t>(IDI_WENDLOW)) << "the record's picture";
    EXPECT_TRUE(balloons[0].no_sound);

    EXPECT_TRUE(desktop.tray_pointer(icon, message_number::left_button_up));
    EXPECT_TRUE(area.set_icon_version(icon, 4));
    EXPECT_EQ(desktop.tray_icon(icon)->version, 4u);

    desktop.clear_announcements();
    desktop.restart_taskbar();
    EXPECT_FALSE(desktop.tray_icon(icon)) << "a restarted taskbar lost every icon";
    desktop.pump();
    EXPECT_FALSE(area.delete_icon(icon));
    icon_change again;
    again.callback_message = 0xA44C;
    again.picture = icon_picture::from_resource(IDI_WENDLOW);
    again.tip = "Wendlow";
    EXPECT_TRUE(area.add_icon(icon, again));
    icon_change hide;
    hide.hidden = true;
    EXPECT_TRUE(area.modify_icon(icon, hide));
    EXPECT_TRUE(area.delete_icon(icon));
    EXPECT_EQ(desktop.announcements(),
              (std::vector<std::string>{"Taskbar restarted", "Tray icon added", "Tray icon picture: program icon",
                                        "Tray icon tip: Wendlow", "Tray icon hidden", "Tray icon removed"}));
    EXPECT_EQ(handler.events, (std::vector<std::string>{"tray 2 code 514", "taskbar created"}));
    current_dialogs().destroy_icon(program);
}

TEST_F(AssistantWindowTest, MenuChoiceArrivesAsACommandOnlyForAnItemTheUserCouldChoose) {
    notification_area_service& area = current_notification_area();
    const menu items = {
        menu_item::command("Paused: 5 min left", 0, true),
        menu_item::separator(),
        menu_item::submenu("Help", {menu_item::command("Help Center", IDM_HELP_CENTER)}),
        menu_item::submenu("Pause", {menu_item::command("For 15 minutes", IDM_PAUSE_15_MINUTES)}, true),
        menu_item::command("Log Out", IDM_LOG_OUT, true),
        menu_item::command("Quit", IDM_QUIT, false, true),
    };

    desktop.choose_next_menu_item(IDM_HELP_CENTER);
    EXPECT_TRUE(area.show_popup_menu(window, items, point{1800, 1030}));
    desktop.choose_next_menu_item(IDM_LOG_OUT);  // greyed
    EXPECT_TRUE(area.show_popup_menu(window, items, point{0, 0}));
    desktop.choose_next_menu_item(IDM_PAUSE_15_MINUTES);  // inside a greyed submenu
    EXPECT_TRUE(area.show_popup_menu(window, items, point{0, 0}));
    EXPECT_TRUE(area.show_popup_menu(window, items, point{0, 0})) << "dismissed: nothing chosen";
    EXPECT_FALSE(area.show_popup_menu(native_window{99}, items, point{0, 0}));
    desktop.pump();

    EXPECT_EQ(handler.events, std::vector<std::string>{"command 40012 code 0"});
    EXPECT_EQ(desktop.menus_shown(), 4u);
    EXPECT_EQ(desktop.last_menu()->at.x, 0);
    EXPECT_EQ(headless_desktop::describe_menu(items),
              "Paused: 5 min left (greyed) | - | Help > [Help Center] | Pause (greyed) > [For 15 minutes] | "
              "Log Out (greyed) | Quit [checked]");
}

TEST_F(AssistantWindowTest, TaskbarProgressShowsOnceAValueIsSetAndCanBeRefused) {
    notification_area_service& area = current_notification_area();

    desktop.refuse_taskbar_progress(true);
    EXPECT_EQ(area.create_taskbar_progress(), nullptr);
    desktop.refuse_taskbar_progress(false);
    auto progress = area.create_taskbar_progress();
    ASSERT_NE(progress, nullptr);
    desktop.clear_announcements();
    EXPECT_TRUE(progress->set_value(window, 30, 1500));
    EXPECT_TRUE(progress->set_value(window, 60, 1500));
    EXPECT_EQ(desktop.progress(window)->state, progress_state::normal);
    EXPECT_EQ(desktop.progress(window)->done, 60u);
    EXPECT_TRUE(progress->set_state(window, progress_state::none));
    EXPECT_FALSE(progress->set_value(native_window{77}, 1, 2));
    EXPECT_EQ(desktop.announcements(),
              (std::vector<std::string>{"Taskbar progress: normal", "Taskbar progress: none"}));
}

TEST(HeadlessDesktopTest, SessionEndAsksEveryWindowAndAFailingHandlerNeverHoldsItUp) {
    installed<fake_desktop> desktop;
    recording_handler assistant;
    recording_handler troubleshooting;
    const native_window first = current_dialogs().create_dialog(IDD_ASSISTANT, assistant).window;
    const native_window second = current_dialogs().create_dialog(IDD_TROUBLESHOOTING, troubleshooting).window;
    assistant.events.clear();
    troubleshooting.events.clear();

    troubleshooting.agree_to_end = false;
    EXPECT_FALSE(desktop.end_session());
    EXPECT_EQ(assistant.events, (std::vector<std::string>{"query end session", "end session called off"}));

    assistant.events.clear();
    troubleshooting.agree_to_end = true;
    troubleshooting.throw_on_query = true;
    EXPECT_TRUE(desktop.end_session());
    EXPECT_EQ(troubleshooting.events.back(), "end session");
    EXPECT_EQ(assistant.events, (std::vector<std::string>{"query end session", "end session"}));
    current_dialogs().destroy_window(first);
    current_dialogs().destroy_window(second);
}

TEST(HeadlessDesktopTest, EachMessageReachesItsTypedEventWithItsParameters) {
    const rect suggested{100, 50, 600, 450};
    struct message_case {
        std::uint32_t number;
        std::uintptr_t wparam;
        std::intptr_t lparam;
        const char* event;
        bool handled;
        std::intptr_t result;
    };
    const std::vector<message_case> cases = {
        {message_number::init_dialog, 0, 0, "init", true, 1},
        {message_number::command, make_word_pair(1039, 0), 0, "command 1039 code 0", true, 0},
        {message_number::command, make_word_pair(316, 0), 0x1234, "command 316 code 0 from control", true, 0},
        {message_number::timer, 3, 0, "timer 3", true, 0},
        {message_number::close, 0, 0, "close", true, 0},
        {message_number::destroy, 0, 0, "destroy", false, 0},
        {message_number::activate, 1, 0, "active", false, 0},
        {message_number::activate, 0, 0, "inactive", false, 0},
        {message_number::size, 1, static_cast<std::intptr_t>(make_word_pair(0, 0)), "size 1 0x0", false, 0},
        {message_number::size, 0, static_cast<std::intptr_t>(make_word_pair(460, 300)), "size 0 460x300", false, 0},
        {message_number::show_window, 0, 0, "hidden by call", false, 0},
        {message_number::show_window, 1, 3, "shown", false, 0},
        {message_number::system_command, system_command_code::minimize, 0, "system command 0", false, 0},
        {message_number::system_command, system_command_code::close | 0x2, 0, "system command 1", false, 0},
        {message_number::system_command, system_command_code::restore, 0, "system command 2", false, 0},
        {message_number::key_down, key_code::enter, 0, "key 13", false, 0},
        {message_number::dpi_changed, make_word_pair(144, 144), reinterpret_cast<std::intptr_t>(&suggested),
         "dpi 144 at 100,50 500x400", true, 0},
        {message_number::dpi_changed, make_word_pair(120, 120), 0, "dpi 120 without rectangle", true, 0},
        {message_number::query_end_session, 0, 0, "query end session", true, 1},
        {message_number::end_session, 1, 0, "end session", true, 0},
        {message_number::end_session, 0, 0, "end session called off", true, 0},
        {0xC001, 0, 0, "taskbar created", true, 0},
        {0xC002, 0, 0, "taskbar button created", true, 0},
        {0xA44C, 102, message_number::right_button_up, "tray 5 code 517", true, 0},
        {message_number::app + 100, 0, 0, "app 32868 0 0", true, 0},
        {message_number::app + 101, 1, 0xC1, "app 32869 1 193", true, 0},
        {message_number::mouse_move, 0, 0, "", false, 0},
    };
    message_meanings meanings;
    meanings.taskbar_created = 0xC001;
    meanings.taskbar_button_created = 0xC002;
    meanings.tray_callback = 0xA44C;
    for (const auto& each : cases) {
        recording_handler handler;
        window_message message;
        message.window = native_window{8};
        message.number = each.number;
        message.wparam = each.wparam;
        message.lparam = each.lparam;
        const delivery result = deliver_message(handler, message.window, message, meanings);
        SCOPED_TRACE(each.event);
        EXPECT_EQ(handler.events, each.event[0] ? std::vector<std::string>{each.event} : std::vector<std::string>{});
        EXPECT_EQ(result.handled, each.handled);
        EXPECT_EQ(result.result, each.result);
    }

    // A window without an icon: the same number is only a private message.
    recording_handler handler;
    window_message tray;
    tray.number = 0xA44C;
    deliver_message(handler, native_window{8}, tray, message_meanings());
    EXPECT_EQ(handler.events, std::vector<std::string>{"app 42060 0 0"});
}

TEST(HeadlessDesktopTest, TrayCallbackCodesAreReadFromTheLowWordOfLparam) {
    struct code_case {
        std::intptr_t lparam;
        tray_event::kind kind;
    };
    const std::vector<code_case> cases = {
        {0x0200, tray_event::kind::pointer_moved},
        {0x0201, tray_event::kind::left_down},
        {0x0202, tray_event::kind::left_up},
        {0x0203, tray_event::kind::left_double_click},
        {0x0204, tray_event::kind::right_down},
        {0x0205, tray_event::kind::right_up},
        {0x0206, tray_event::kind::right_double_click},
        {0x007B, tray_event::kind::context_menu},
        {0x0400, tray_event::kind::select},
        {0x0401, tray_event::kind::key_select},
        {0x0402, tray_event::kind::balloon_shown},
        {0x0403, tray_event::kind::balloon_hidden},
        {0x0404, tray_event::kind::balloon_timed_out},
        {0x0405, tray_event::kind::balloon_clicked},
        {0x0066'0202, tray_event::kind::left_up},  // version 4: the icon id in the high word
        {0x0207, tray_event::kind::other},
    };
    for (const auto& each : cases) {
        const tray_event event = decode_tray_event(102, each.lparam);
        EXPECT_EQ(event.what, each.kind) << each.lparam;
        EXPECT_EQ(event.code, each.lparam & 0xFFFF);
        EXPECT_EQ(event.wparam, 102u);
    }
}

// Paints the fallback panel's way: a background, a footer band in a brush
// of its own, a hand over the links.
class painting_handler : public window_handler {
public:
    bool on_erase_background(native_window, painter& paint) override {
        paint.fill(rect{0, 0, 460, 242}, background);
        paint.fill(rect{0, 242, 460, 243}, colour{223, 223, 223});
        return true;
    }
    std::optional<control_colours> on_control_colour(native_window, std::int32_t id) override {
        if (id != IDC_PANEL_TITLE) return std::nullopt;
        return control_colours{colour{0, 51, 153}, true, background};
    }
    cursor_kind on_set_cursor(native_window, std::int32_t id) override {
        return id == IDC_PANEL_DOWNLOAD_LINK ? cursor_kind::hand : cursor_kind::standard;
    }
    brush_handle background;
};

TEST(HeadlessDesktopTest, PaintingAndDrawingObjectsAreKeptSoLeaksAndColoursShow) {
    installed<fake_desktop> desktop;
    dialog_service& dialogs = current_dialogs();
    painting_handler handler;
    const native_window window = dialogs.create_dialog(IDD_ASSISTANT, handler).window;
    handler.background = dialogs.create_solid_brush(colour{253, 253, 253});
    const font_handle title = dialogs.create_font("Segoe UI", 12, 144, false);
    const icon_handle picture = dialogs.load_icon(IDI_WENDLOW, 48);
    const icon_handle error = dialogs.load_error_icon(48);
    EXPECT_FALSE(dialogs.load_icon(4242, 32)) << "no such icon resource";
    EXPECT_TRUE(dialogs.set_control_font(window, IDC_PANEL_TITLE, title));
    EXPECT_TRUE(dialogs.set_control_icon(window, IDC_PANEL_ICON, picture));
    EXPECT_TRUE(dialogs.set_marquee(window, IDC_PANEL_PROGRESS, true));
    EXPECT_FALSE(dialogs.set_marquee(window, IDC_PANEL_TITLE, true)) << "not a progress bar";
    EXPECT_EQ(desktop.window(window)->control(IDC_PANEL_TITLE)->font, title);
    EXPECT_EQ(desktop.font(title)->points, 12);
    EXPECT_EQ(desktop.font(title)->dpi, 144u);
    EXPECT_EQ(desktop.live_brushes(), 1u);
    EXPECT_EQ(desktop.live_fonts(), 1u);
    EXPECT_EQ(desktop.live_icons(), 2u);

    const auto fills = desktop.erase_background(window);
    ASSERT_TRUE(fills);
    ASSERT_EQ(fills->size(), 2u);
    EXPECT_EQ((*fills)[0].brush, handler.background);
    EXPECT_EQ((*fills)[1].solid->red, 223);
    EXPECT_EQ(desktop.control_colour(window, IDC_PANEL_TITLE)->text.blue, 153);
    EXPECT_FALSE(desktop.control_colour(window, IDC_PANEL_BODY));
    EXPECT_EQ(desktop.cursor_over(window, IDC_PANEL_DOWNLOAD_LINK), cursor_kind::hand);
    EXPECT_EQ(desktop.cursor_over(window, IDC_PANEL_BODY), cursor_kind::standard);

    dialogs.delete_brush(handler.background);
    dialogs.delete_font(title);
    dialogs.destroy_icon(picture);
    dialogs.destroy_icon(error);
    EXPECT_EQ(desktop.live_brushes() + desktop.live_fonts() + desktop.live_icons(), 0u);
    dialogs.destroy_window(window);
}

TEST_F(AssistantWindowTest, GeometryFollowsTheWindowsDpiItsMonitorAndItsSize) {
    dialog_service& dialogs = current_dialogs();
    desktop.set_work_areas({rect{0, 0, 1920, 1040}, rect{1920, 0, 4480, 1400}});
    EXPECT_EQ(dialogs.primary_work_area(), (rect{0, 0, 1920, 1040}));

    const rect at_96 = dialogs.window_rect_for_client(window, 300, 200, 96);
    EXPECT_EQ(at_96, (rect{-3, -26, 303, 203}));
    const rect at_144 = dialogs.window_rect_for_client(window, 450, 300, 144);
    EXPECT_EQ(at_144, (rect{-4, -38, 454, 304})) << "the frame grows with the DPI";
    handler.events.clear();
    window_position place;
    place.bounds = rect{2000, 20, 2000 + at_96.width(), 20 + at_96.height()};
    place.order = z_order::top_most;
    place.show = true;
    EXPECT_TRUE(dialogs.set_window_position(window, place));
    EXPECT_EQ(dialogs.client_rect(window), (rect{0, 0, 300, 200}));
    EXPECT_TRUE(desktop.window(window)->top_most);
    EXPECT_TRUE(dialogs.is_visible(window));
    EXPECT_EQ(dialogs.monitor_work_area(window), (rect{1920, 0, 4480, 1400})) << "the monitor it lies on";
    EXPECT_EQ(handler.events, std::vector<std::string>{"size 0 300x200"}) << "placing shows without a show call";

    handler.events.clear();
    desktop.change_dpi(window, 144, rect{1950, 30, 2400, 360});
    EXPECT_EQ(dialogs.dpi_of(window), 144u);
    EXPECT_EQ(handler.events, std::vector<std::string>{"dpi 144 at 1950,30 450x330"});
}

#ifndef _WIN32
// The Linux program's own stand-in prints what a user would see.
TEST(HeadlessDesktopTest, LinuxStandInPrintsWhatTheUserWouldSeeThroughTheConsole) {
    installed<tests::fake_console> console;
    dialog_service& dialogs = service_slot<dialog_service>::system();
    notification_area_service& area = service_slot<notification_area_service>::system();
    recording_handler handler;
    const native_window window = dialogs.create_dialog(IDD_TROUBLESHOOTING, handler).window;
    ASSERT_TRUE(window);
    dialogs.show_window(window, show_command::show);
    icon_change add;
    add.tip = "Wendlow";
    ASSERT_TRUE(area.add_icon(notification_icon{window, 102}, add));
    icon_change notice;
    notice.notice = balloon{"Wendlow Alert", "Focus Session started", balloon_icon::user, true};
    area.modify_icon(notification_icon{window, 102}, notice);
    area.delete_icon(notification_icon{window, 102});
    dialogs.destroy_window(window);
    EXPECT_EQ(console.lines(), (std::vector<std::string>{"Window shown: Wendlow Troubleshooting", "Tray icon added",
                                                         "Tray icon tip: Wendlow",
                                                         "Balloon: Wendlow Alert: Focus Session started",
                                                         "Tray icon removed", "Window hidden: Wendlow Troubleshooting"}));
}
#endif

}  // namespace
}  // namespace platform
}  // namespace wl
