#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif

#include <chrono>
#include <cstdint>
#include <vector>

#include "platform/input.h"
#include "platform/recording_keyboard.h"
#include "support/fakes/fake_keyboard.h"
#include "support/installed.h"

namespace {

using namespace wl::platform;

TEST(InputTest, RecordingKeyboardKeepsActionsInOrderWithoutWaiting) {
    recording_keyboard keyboard;
    const auto before = std::chrono::steady_clock::now();
    keyboard.key_event(virtual_key_control, false);
    keyboard.pause(std::chrono::hours(1));
    EXPECT_EQ(keyboard.send_inputs({key_input::key(0x41, false), key_input::key(0x41, true)}), 2u);
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::minutes(1));

    const std::vector<keyboard_action> actions = keyboard.actions();
    ASSERT_EQ(actions.size(), 3u);
    EXPECT_EQ(actions[0].what, keyboard_action::kind::key_event);
    EXPECT_EQ(actions[0].inputs, (std::vector<key_input>{key_input::key(virtual_key_control, false)}));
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

TEST(InputTest, RecordingKeyboardAnswersWhatItsDriverSets) {
    recording_keyboard keyboard;
    EXPECT_EQ(keyboard.foreground_window(), 1u);
    keyboard.change_foreground_after_pauses(2, 5);
    keyboard.pause(std::chrono::milliseconds(1));
    EXPECT_EQ(keyboard.foreground_window(), 1u);
    keyboard.pause(std::chrono::milliseconds(1));
    EXPECT_EQ(keyboard.foreground_window(), 5u);
    keyboard.set_accepted_inputs(1);
    EXPECT_EQ(keyboard.send_inputs({key_input::text(u'a', false), key_input::text(u'a', true)}), 1u);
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
    service_slot<keyboard_service>::system().send_inputs({key_input::key(0x41, false), key_input::key(0x41, true)});
    ASSERT_EQ(record->actions().size(), 1u);
    EXPECT_EQ(record->actions()[0].inputs.size(), 2u);
    record->clear();
}
#else
TEST(InputTest, WindowsKeyboardIsNoRecording) {
    // Its keys really go out, so the tests never send any.
    EXPECT_EQ(system_keyboard_record(), nullptr);
}

// The window in front is the one the keys would go to: a window of the
// test's own, brought to the front.
TEST(InputTest, WindowsKeyboardSeesTheWindowInFront) {
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSW window_class{};
    window_class.lpfnWndProc = DefWindowProcW;
    window_class.hInstance = instance;
    window_class.lpszClassName = L"WendlowInputTestWindow";
    RegisterClassW(&window_class);
    HWND window = CreateWindowExW(0, window_class.lpszClassName, L"input test", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                                  200, 100, nullptr, nullptr, instance, nullptr);
    ASSERT_NE(window, nullptr);
    SetForegroundWindow(window);
    EXPECT_EQ(service_slot<keyboard_service>::system().foreground_window(), reinterpret_cast<window_id>(window));
    DestroyWindow(window);
    UnregisterClassW(window_class.lpszClassName, instance);
}
#endif

}  // namespace
