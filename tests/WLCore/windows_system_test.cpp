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

constexpr std::uint16_t shift = platform::virtual_key_shift;

// A small layout of the test's own, with keys no real layout uses, so a
// lookup through anything else shows: lower-case letters on 0x41..., capitals
// on the same keys with Shift, '!' on key 0x70 with Shift, '.' on 0x71.
std::int16_t test_layout(wide_char unit) {
    if (unit >= u'a' && unit <= u'z') return static_cast<std::int16_t>(0x41 + (unit - u'a'));
    if (unit >= u'A' && unit <= u'Z') return static_cast<std::int16_t>(0x100 | (0x41 + (unit - u'A')));
    if (unit == u'!') return 0x170;
    if (unit == u'.') return 0x71;
    return -1;
}

key_input down(std::uint16_t key) { return key_input{key, false}; }
key_input up(std::uint16_t key) { return key_input{key, true}; }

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

TEST(KeyInputBuilderTest, LowerCaseIsKeyDownAndUpCapitalsAreWrappedInShift) {
    EXPECT_EQ(windows_system::build_key_inputs(u"ab", test_layout),
              (std::vector<key_input>{down(0x41), up(0x41), down(0x42), up(0x42)}));
    EXPECT_EQ(windows_system::build_key_inputs(u"A", test_layout),
              (std::vector<key_input>{down(shift), down(0x41), up(0x41), up(shift)}));
    EXPECT_EQ(windows_system::build_key_inputs(u"a!.", test_layout),
              (std::vector<key_input>{down(0x41), up(0x41), down(shift), down(0x70), up(0x70), up(shift),
                                      down(0x71), up(0x71)}));
    EXPECT_TRUE(windows_system::build_key_inputs(u"", test_layout).empty());
}

TEST(KeyInputBuilderTest, LooksUpEveryUtf16UnitInOrder) {
    std::u16string seen;
    auto recording_layout = [&seen](wide_char unit) {
        seen += unit;
        return test_layout(unit);
    };
    windows_system::build_key_inputs(u"a\U0001F525b", recording_layout);
    EXPECT_EQ(seen, (std::u16string{u'a', 0xD83D, 0xDD25, u'b'}));
}

TEST(KeyInputBuilderTest, StopsAtTheFirstCharacterThatDoesNotFit) {
    struct row {
        const char* what;
        wide_string text;
        std::size_t inputs;
    };
    const row rows[] = {
        {"1,200 lower-case letters: 1,024 typed", wide_string(1200, u'a'), 2048},
        {"capital letters: 512 typed", wide_string(1200, u'A'), 2048},
        {"1,024 letters fit exactly", wide_string(1024, u'a'), 2048},
        {"a capital that does not fit ends the list, a letter after it is not typed",
         wide_string(1023, u'a') + u"Ab", 2046},
        {"a capital that fills the list exactly", wide_string(1022, u'a') + u"Ab", 2048},
        {"a capital and a letter that both fit", wide_string(1021, u'a') + u"Ab", 2048},
    };
    for (const row& r : rows) {
        EXPECT_EQ(windows_system::build_key_inputs(r.text, test_layout).size(), r.inputs) << r.what;
    }
    const std::vector<key_input> tail = windows_system::build_key_inputs(wide_string(1021, u'a') + u"Ab", test_layout);
    EXPECT_EQ(std::vector<key_input>(tail.end() - 6, tail.end()),
              (std::vector<key_input>{down(shift), down(0x41), up(0x41), up(shift), down(0x42), up(0x42)}));
    EXPECT_EQ(windows_system::build_key_inputs(u"abc", test_layout, 5).size(), 4u);
    EXPECT_EQ(windows_system::build_key_inputs(u"Ab", test_layout, 3).size(), 0u);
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
    keyboard.set_layout(test_layout);
    windows_system::inject_input("aB.");
    expect_actions(keyboard.actions(), expected_actions({down(0x41), up(0x41), down(shift), down(0x42), up(0x42),
                                                         up(shift), down(0x71), up(0x71)}));
}

TEST(InjectInputTest, AnEmptyTextOnlyFocusesTheBarAndPressesEnter) {
    wl::tests::installed<wl::tests::fake_keyboard> keyboard;
    windows_system::inject_input("");
    expect_actions(keyboard.actions(), expected_actions({}));
}

TEST(InjectInputTest, ALongTextIsCutAtTheInputLimitAndStillConfirmed) {
    wl::tests::installed<wl::tests::fake_keyboard> keyboard;
    keyboard.set_layout(test_layout);
    windows_system::inject_input(std::string(1200, 'z'));
    const std::vector<keyboard_action> actions = keyboard.actions();
    ASSERT_EQ(actions.size(), 11u);
    EXPECT_EQ(actions[7].inputs.size(), 2048u);
    EXPECT_EQ(actions[10].inputs, std::vector<key_input>{up(platform::virtual_key_return)});
}

TEST(InjectInputTest, TypesABlockPageAddressWithTheUsEnglishLayout) {
    wl::tests::installed<wl::tests::fake_keyboard> keyboard;  // no layout set: US English
    windows_system::inject_input("https://Example.com/");
    const std::vector<keyboard_action> actions = keyboard.actions();
    ASSERT_EQ(actions.size(), 11u);
    const std::vector<key_input>& typed = actions[7].inputs;
    // 18 plain characters and two with Shift (':' and 'E').
    ASSERT_EQ(typed.size(), 18u * 2 + 2u * 4);
    EXPECT_EQ(std::vector<key_input>(typed.begin() + 10, typed.begin() + 14),
              (std::vector<key_input>{down(shift), down(0xBA), up(0xBA), up(shift)}));
    EXPECT_EQ(typed[14], down(0xBF));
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

}  // namespace
