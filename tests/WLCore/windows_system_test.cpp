#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "WLCore/debug_log.h"
#include "WLCore/windows_system.h"
#include "support/fakes/fake_clock.h"
#include "support/installed.h"
#include "support/fakes/fake_idle.h"
#include "support/fakes/fake_keyboard.h"
#include "support/fakes/fake_system_paths.h"
#include "support/data_folder_guard.h"
#include "support/time_zone_guard.h"

namespace {

using namespace wl;
using platform::key_input;
using platform::keyboard_action;

key_input down(std::uint16_t key) { return key_input::key(key, false); }
key_input up(std::uint16_t key) { return key_input::key(key, true); }

// The inputs that type each UTF-16 unit of a text as itself.
std::vector<key_input> typed(const wide_string& text) {
    std::vector<key_input> inputs;
    for (wide_char unit : text) {
        inputs.push_back(key_input::text(unit, false));
        inputs.push_back(key_input::text(unit, true));
    }
    return inputs;
}

TEST(WindowsSystemIdleTest, SecondsSinceTheLastInput) {
    wl::tests::installed<wl::tests::fake_idle> idle;
    struct row {
        std::uint32_t now;
        std::uint32_t last_input;
        double seconds;
    };
    const row rows[] = {
        {100000, 98500, 1.5},
        {100000, 100000, 0.0},
        {5000, 4999, 0.001},
        {0x00000100u, 0xFFFFFF00u, 0.512},  // the counter wrapped in between
        {0x00000000u, 0xFFFFFFFFu, 0.001},
        {0xFFFFFFFFu, 0u, 4294967.295},
    };
    for (const row& r : rows) {
        idle.set_tick_count(r.now);
        idle.set_last_input_tick(r.last_input);
        EXPECT_DOUBLE_EQ(windows_system::get_idle_seconds(), r.seconds) << r.now << " " << r.last_input;
    }
}

TEST(WindowsSystemIdleTest, NoIdleInformationCountsAsActive) {
    wl::tests::installed<wl::tests::fake_idle> idle;
    idle.set_tick_count(900000);
    idle.set_last_input_tick(1000);
    idle.set_available(false);
    EXPECT_EQ(windows_system::get_idle_seconds(), 0.0);
}

TEST(WindowsSystemPathTest, TemporaryFolderUsesSlashesAndEndsInOne) {
    wl::tests::installed<wl::tests::fake_system_paths> paths;
    struct row {
        wide_string given;
        std::string expected;
    };
    const row rows[] = {
        {u"C:\\Users\\Ann\\AppData\\Local\\Temp\\", "C:/Users/Ann/AppData/Local/Temp/"},
        {u"C:\\Users\\Zo\u00eb\\AppData\\Local\\Temp\\", "C:/Users/Zo\xC3\xAB/AppData/Local/Temp/"},
        {u"\\\\server\\share\\tmp\\", "//server/share/tmp/"},
        {u"/tmp/", "/tmp/"},
        {u"", ""},
    };
    for (const row& r : rows) {
        paths.set_temp_folder(r.given);
        EXPECT_EQ(windows_system::get_temp_path(), r.expected) << r.expected;
    }
}

TEST(WindowsSystemPathTest, ProgramFolderIsThePathBeforeItsLastSeparator) {
    wl::tests::installed<wl::tests::fake_system_paths> paths;
    struct row {
        wide_string given;
        std::string expected;
    };
    const row rows[] = {
        {u"C:\\Program Files\\Wendlow\\wendlow.exe", "C:/Program Files/Wendlow"},
        {u"C:\\Users\\Ann\\AppData\\Local\\Programs\\W\u00e9ndlow\\wendlow.exe",
         "C:/Users/Ann/AppData/Local/Programs/W\xC3\xA9ndlow"},
        {u"C:\\Apps\\\U0001F525\\wendlow.exe", "C:/Apps/\xF0\x9F\x94\xA5"},
        {u"C:\\wendlow.exe", "C:"},
        {u"wendlow.exe", "wendlow.exe"},
        {u"/opt/wendlow/bin/wendlow", "/opt/wendlow/bin"},
        {u"", ""},
    };
    for (const row& r : rows) {
        paths.set_executable_path(r.given);
        EXPECT_EQ(windows_system::get_exe_dir(), r.expected) << r.expected;
    }
}

TEST(KeyInputBuilderTest, EveryCharacterIsTypedAsItselfWhateverTheLayoutWouldNeed) {
    // Characters that need Shift, AltGr (a German "@", "€", "{"), a dead key
    // ("é", "ñ" from "´" and "~") or no key at all in a layout, and Caps Lock
    // that would flip letters: all arrive as written.
    struct row {
        const char* what;
        wide_string text;
    };
    const row rows[] = {
        {"letters in both cases", u"aB"},
        {"AltGr characters of a German layout", u"@\u20AC{}[]|~\\"},
        {"dead-key characters", u"\u00E9\u00F1\u00FC\u00E8"},
        {"an address with percent-escapes", u"https://www.example.com/focus/url/a%2Fb?x=1"},
        {"a character of no Western layout", u"\u4E2D\u6587"},
    };
    for (const row& r : rows) EXPECT_EQ(windows_system::build_key_inputs(r.text), typed(r.text)) << r.what;
    EXPECT_TRUE(windows_system::build_key_inputs(u"").empty());
}

TEST(KeyInputBuilderTest, ACharacterBeyondTheBasicPlaneGoesAsItsSurrogatePairWholeOrNotAtAll) {
    const wide_string fire = u"\U0001F525";
    ASSERT_EQ(fire.size(), 2u);
    EXPECT_EQ(windows_system::build_key_inputs(u"a" + fire + u"b"), typed(u"a" + fire + u"b"));
    // Three inputs of room: the letter fits, the pair (four inputs) does not,
    // and nothing after it is typed.
    EXPECT_EQ(windows_system::build_key_inputs(u"a" + fire + u"b", 5), typed(u"a"));
    EXPECT_EQ(windows_system::build_key_inputs(u"a" + fire, 6), typed(u"a" + fire));
    // A lone surrogate is typed as the unit it is.
    EXPECT_EQ(windows_system::build_key_inputs(wide_string(1, u'\xD83D')), typed(wide_string(1, u'\xD83D')));
}

TEST(KeyInputBuilderTest, StopsAtTheFirstCharacterThatDoesNotFit) {
    struct row {
        const char* what;
        wide_string text;
        std::size_t inputs;
    };
    const row rows[] = {
        {"1,200 lower-case letters: 1,024 typed", wide_string(1200, u'a'), 2048},
        {"capital letters cost no more: 1,024 typed", wide_string(1200, u'A'), 2048},
        {"1,024 letters fit exactly", wide_string(1024, u'a'), 2048},
        {"a pair that does not fit ends the list", wide_string(1023, u'a') + u"\U0001F525b", 2046},
    };
    for (const row& r : rows) EXPECT_EQ(windows_system::build_key_inputs(r.text).size(), r.inputs) << r.what;
}

// What inject_input must do around the typed keys.
std::vector<keyboard_action> expected_actions(const std::vector<key_input>& typed) {
    using kind = keyboard_action::kind;
    auto event = [](key_input input) {
        keyboard_action action;
        action.what = kind::key_event;
        action.inputs = {input};
        return action;
    };
    auto pause = [](int milliseconds) {
        keyboard_action action;
        action.what = kind::pause;
        action.time = std::chrono::milliseconds(milliseconds);
        return action;
    };
    keyboard_action send;
    send.what = kind::send_inputs;
    send.inputs = typed;
    const std::uint16_t control = platform::virtual_key_control;
    const std::uint16_t l = platform::virtual_key_l;
    const std::uint16_t enter = platform::virtual_key_return;
    return {event(down(control)), event(down(l)),     event(up(l)),         event(up(control)),
            event(down(control)), event(up(control)), pause(100),           send,
            pause(250),           event(down(enter)), event(up(enter))};
}

void expect_actions(const std::vector<keyboard_action>& actual, const std::vector<keyboard_action>& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) {
        EXPECT_EQ(static_cast<int>(actual[i].what), static_cast<int>(expected[i].what)) << "action " << i;
        EXPECT_EQ(actual[i].inputs, expected[i].inputs) << "action " << i;
        EXPECT_EQ(actual[i].time, expected[i].time) << "action " << i;
    }
}

TEST(InjectInputTest, FocusesTheAddressBarTypesTheTextAndPressesEnter) {
    wl::tests::installed<wl::tests::fake_keyboard> keyboard;
    EXPECT_TRUE(windows_system::inject_input("aB.\xC3\xA9"));
    expect_actions(keyboard.actions(), expected_actions(typed(u"aB.\u00E9")));
}

TEST(InjectInputTest, AnEmptyTextOnlyFocusesTheBarAndPressesEnter) {
    wl::tests::installed<wl::tests::fake_keyboard> keyboard;
    EXPECT_TRUE(windows_system::inject_input(""));
    expect_actions(keyboard.actions(), expected_actions({}));
}

TEST(InjectInputTest, ALongTextIsCutAtTheInputLimitAndStillConfirmed) {
    wl::tests::installed<wl::tests::fake_keyboard> keyboard;
    windows_system::inject_input(std::string(1200, 'z'));
    const std::vector<keyboard_action> actions = keyboard.actions();
    ASSERT_EQ(actions.size(), 11u);
    EXPECT_EQ(actions[7].inputs.size(), 2048u);
    EXPECT_EQ(actions[10].inputs, std::vector<key_input>{up(platform::virtual_key_return)});
}

class InjectInputFocusTest : public testing::Test {
protected:
    tests::data_folder_guard data;
    tests::scoped_debug_log log{0x2 | 0x4 | 0x200};
    wl::tests::installed<wl::tests::fake_keyboard> keyboard;

    std::size_t count(keyboard_action::kind kind) {
        std::size_t n = 0;
        for (const keyboard_action& action : keyboard.actions()) n += action.what == kind ? 1 : 0;
        return n;
    }
    bool pressed_enter() {
        for (const keyboard_action& action : keyboard.actions()) {
            if (!action.inputs.empty() && action.inputs[0] == down(platform::virtual_key_return)) return true;
        }
        return false;
    }
    static bool logged(const std::string& part) {
        return tests::scoped_debug_log::contents().find(part) != std::string::npos;
    }
};

TEST_F(InjectInputFocusTest, AnotherWindowInFrontBeforeTheTextGetsNothingTyped) {
    keyboard.set_foreground_window(7);
    keyboard.change_foreground_after_pauses(1, 8);  // during the wait after Ctrl+L
    EXPECT_FALSE(windows_system::inject_input("https://example.com/"));
    EXPECT_EQ(count(keyboard_action::kind::send_inputs), 0u);
    EXPECT_FALSE(pressed_enter());
    EXPECT_TRUE(logged("[windows_system::inject_input()]another window came to the front; not typing the address"));
}

TEST_F(InjectInputFocusTest, AnotherWindowInFrontBeforeEnterIsNotSentEnter) {
    keyboard.set_foreground_window(7);
    keyboard.change_foreground_after_pauses(2, 9);  // during the wait after the text
    EXPECT_FALSE(windows_system::inject_input("https://example.com/"));
    EXPECT_EQ(count(keyboard_action::kind::send_inputs), 1u);
    EXPECT_FALSE(pressed_enter());
    EXPECT_TRUE(logged("another window came to the front; not typing Enter"));
}

TEST_F(InjectInputFocusTest, AShortInsertIsLoggedAndNotConfirmed) {
    keyboard.set_accepted_inputs(10);
    EXPECT_FALSE(windows_system::inject_input("https://example.com/"));
    EXPECT_FALSE(pressed_enter());
    EXPECT_TRUE(logged("[windows_system::inject_input()]the system took 10 of 40 inputs; not pressing Enter"));
}

TEST_F(InjectInputFocusTest, AProgramWithHigherRightsInFrontIsNotTypedInto) {
    // The system would drop every key without a word: nothing is sent at all.
    keyboard.set_foreground_window(7);
    keyboard.set_window_above_us(7);
    EXPECT_FALSE(windows_system::inject_input("https://example.com/"));
    EXPECT_TRUE(keyboard.actions().empty());
    EXPECT_TRUE(logged("[windows_system::inject_input()]the window in front belongs to a program with higher rights"));

    // Another window of higher rights elsewhere does not stop typing here.
    keyboard.set_window_above_us(8);
    EXPECT_TRUE(windows_system::inject_input("https://example.com/"));
}

class WindowsSystemLogTest : public testing::Test {
protected:
    tests::time_zone_guard zone{"UTC0"};
    // 2024-03-05 14:07:09 UTC
    wl::tests::installed<wl::tests::fake_clock> clock{1709647629LL * 10000000};
    tests::data_folder_guard data;
    tests::scoped_debug_log log{0x10 | 0x200};

    static std::string logged() { return tests::scoped_debug_log::contents(); }
};

TEST_F(WindowsSystemLogTest, IdleTimeIsLoggedWithSixDecimals) {
    wl::tests::installed<wl::tests::fake_idle> idle;
    idle.set_idle_milliseconds(1500);
    EXPECT_EQ(windows_system::get_idle_seconds(), 1.5);
    EXPECT_EQ(logged(), "20240305T140709:16:[windows_system]idle time: 1.500000\n");

    debug_log::restart();
    idle.set_available(false);
    EXPECT_EQ(windows_system::get_idle_seconds(), 0.0);
    EXPECT_EQ(logged(), "");
}

TEST_F(WindowsSystemLogTest, InjectedTextIsLogged) {
    wl::tests::installed<wl::tests::fake_keyboard> keyboard;
    windows_system::inject_input("https://example.com/");
    EXPECT_EQ(logged(), "20240305T140709:512:[windows_system::inject_input()]injecting: https://example.com/\n");
}

TEST_F(WindowsSystemLogTest, AnInjectedBlockPageIsLoggedWithoutTheQueryOfTheAddressItNames) {
    wl::tests::installed<wl::tests::fake_keyboard> keyboard;
    windows_system::inject_input("https://site.example/focus/url/https%3A%2F%2Fmail.example%2Finbox%3Ftoken%3Dsecret");
    EXPECT_EQ(logged(), "20240305T140709:512:[windows_system::inject_input()]injecting: "
                        "https://site.example/focus/url/https%3A%2F%2Fmail.example%2Finbox\n");
}

}  // namespace
