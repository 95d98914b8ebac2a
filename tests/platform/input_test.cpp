#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "platform/input.h"
#include "platform/recording_keyboard.h"
#include "support/fakes/fake_keyboard.h"
#include "support/installed.h"

namespace {

using namespace wl::platform;

TEST(InputTest, UsEnglishLayoutAnswersLikeTheWindowsLookup) {
    struct row {
        char16_t unit;
        std::int16_t key;
    };
    const row rows[] = {
        {u'a', 0x41}, {u'z', 0x5A},   {u'A', 0x141}, {u'Z', 0x15A},  {u'0', 0x30},  {u'9', 0x39},
        {u' ', 0x20}, {u':', 0x1BA},  {u';', 0xBA},  {u'/', 0xBF},   {u'?', 0x1BF}, {u'.', 0xBE},
        {u'-', 0xBD}, {u'_', 0x1BD},  {u'=', 0xBB},  {u'&', 0x137},  {u'%', 0x135}, {u'#', 0x133},
        {u'~', 0x1C0}, {u'@', 0x132}, {u'+', 0x1BB}, {u'"', 0x1DE},  {u'\'', 0xDE}, {u'\\', 0xDC},
        {u'\t', 0x09}, {u'\r', 0x0D}, {u'\u00e9', -1}, {u'\u20ac', -1}, {0xD83D, -1}, {0, -1},
    };
    for (const row& r : rows) EXPECT_EQ(us_english_scan_key(r.unit), r.key) << static_cast<int>(r.unit);
}

TEST(InputTest, RecordingKeyboardKeepsActionsInOrderWithoutWaiting) {
    recording_keyboard keyboard;
    const auto before = std::chrono::steady_clock::now();
    keyboard.key_event(virtual_key_control, false);
    keyboard.pause(std::chrono::hours(1));
    EXPECT_EQ(keyboard.send_inputs({key_input{0x41, false}, key_input{0x41, true}}), 2u);
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::minutes(1));

    const std::vector<keyboard_action> actions = keyboard.actions();
    ASSERT_EQ(actions.size(), 3u);
    EXPECT_EQ(actions[0].what, keyboard_action::kind::key_event);
    EXPECT_EQ(actions[0].inputs, (std::vector<key_input>{key_input{virtual_key_control, false}}));
    EXPECT_EQ(actions[1].what, keyboard_action::kind::pause);
    EXPECT_EQ(actions[1].time, std::chrono::hours(1));
    EXPECT_EQ(actions[2].what, keyboard_action::kind::send_inputs);
    EXPECT_EQ(actions[2].inputs.size(), 2u);

    keyboard.clear();
    EXPECT_TRUE(keyboard.actions().empty());
}

TEST(InputTest, RecordingKeyboardKeepsOnlyTheLatestActions) {
    recording_keyboard keyboard(3);
    for (std::uint16_t key = 1; key <= 5; ++key) keyboard.key_event(key, false);
    const std::vector<keyboard_action> actions = keyboard.actions();
    ASSERT_EQ(actions.size(), 3u);
    EXPECT_EQ(actions.front().inputs.front().virtual_key, 3);
    EXPECT_EQ(actions.back().inputs.front().virtual_key, 5);
}

TEST(InputTest, LayoutCanBeReplacedAndRestored) {
    recording_keyboard keyboard;
    keyboard.set_layout([](wl::wide_char) -> std::int16_t { return 0x77; });
    EXPECT_EQ(keyboard.scan_key(u'a'), 0x77);
    keyboard.set_layout(nullptr);
    EXPECT_EQ(keyboard.scan_key(u'a'), 0x41);
}

TEST(InputTest, FakeKeyboardReplacesTheSystemsUntilItGoes) {
    {
        wl::tests::installed<wl::tests::fake_keyboard> fake;
        EXPECT_EQ(&current_keyboard(), &fake);
        current_keyboard().key_event(virtual_key_return, true);
        EXPECT_EQ(fake.actions().size(), 1u);
    }
    EXPECT_EQ(&current_keyboard(), &service_slot<keyboard_service>::system());
}

#ifndef _WIN32
TEST(InputTest, LinuxStandInRecordsWhatWouldBeTyped) {
    recording_keyboard* record = system_keyboard_record();
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(static_cast<keyboard_service*>(record), &service_slot<keyboard_service>::system());
    record->clear();
    service_slot<keyboard_service>::system().send_inputs({key_input{0x41, false}, key_input{0x41, true}});
    ASSERT_EQ(record->actions().size(), 1u);
    EXPECT_EQ(record->actions()[0].inputs.size(), 2u);
    EXPECT_EQ(service_slot<keyboard_service>::system().scan_key(u'L'), 0x14C);
    record->clear();
}
#else
TEST(InputTest, WindowsKeyboardIsNoRecording) {
    // Its keys really go out, so the tests never send any.
    EXPECT_EQ(system_keyboard_record(), nullptr);
    // The lookup itself is safe to call: a letter is on some key.
    const std::int16_t key = service_slot<keyboard_service>::system().scan_key(u'a');
    EXPECT_NE(key, -1);
}
#endif

}  // namespace
