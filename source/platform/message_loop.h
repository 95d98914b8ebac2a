#pragma once
// The UI thread's message loop: the waiting messages taken one at a time,
// offered to the active dialog's keyboard navigation, translated and handed
// to their window's handler (platform/dialogs.h); a wait for new input;
// quitting with a code; messages posted to a window from any thread; a
// window's timers; registered message numbers; and the 64-bit millisecond
// tick count the loop keeps its time by.
//
// On Windows these are PeekMessage, IsDialogMessage, TranslateMessage and
// DispatchMessage, MsgWaitForMultipleObjectsEx, PostQuitMessage,
// PostMessage, SetTimer/KillTimer, RegisterWindowMessage and GetTickCount64.
// On Linux a headless stand-in keeps one queue for the process and delivers
// to the handlers of its stand-in windows; its wait sleeps on the platform
// clock's waits (platform/wait.h) until a message is posted, a timer is due
// or the caller's next piece of work is due, so an idle loop wakes only when
// there is something to do, and a fake clock in a test moves it.

#include <chrono>
#include <cstdint>
#include <string>

#include "platform/clock.h"
#include "platform/native_window.h"
#include "platform/service_slot.h"

namespace wl {
namespace platform {

// The numbers of the messages that the shell meets or sends. They are the
// system's own values on every platform, so log lines read the same.
namespace message_number {
constexpr std::uint32_t null = 0x0000;
constexpr std::uint32_t destroy = 0x0002;
constexpr std::uint32_t size = 0x0005;
constexpr std::uint32_t activate = 0x0006;
constexpr std::uint32_t close = 0x0010;
constexpr std::uint32_t query_end_session = 0x0011;
constexpr std::uint32_t quit = 0x0012;
constexpr std::uint32_t erase_background = 0x0014;
constexpr std::uint32_t end_session = 0x0016;
constexpr std::uint32_t show_window = 0x0018;
constexpr std::uint32_t set_cursor = 0x0020;
constexpr std::uint32_t key_down = 0x0100;
constexpr std::uint32_t key_up = 0x0101;
constexpr std::uint32_t character = 0x0102;
constexpr std::uint32_t init_dialog = 0x0110;
constexpr std::uint32_t command = 0x0111;
constexpr std::uint32_t system_command = 0x0112;
constexpr std::uint32_t timer = 0x0113;
constexpr std::uint32_t control_colour_dialog = 0x0136;
constexpr std::uint32_t control_colour_static = 0x0138;
constexpr std::uint32_t mouse_move = 0x0200;
constexpr std::uint32_t left_button_down = 0x0201;
constexpr std::uint32_t left_button_up = 0x0202;
constexpr std::uint32_t left_button_double_click = 0x0203;
constexpr std::uint32_t right_button_down = 0x0204;
constexpr std::uint32_t right_button_up = 0x0205;
constexpr std::uint32_t right_button_double_click = 0x0206;
constexpr std::uint32_t dpi_changed = 0x02E0;
constexpr std::uint32_t user = 0x0400;
// Private messages of the program (WM_APP up to the registered range).
constexpr std::uint32_t app = 0x8000;
constexpr std::uint32_t app_last = 0xBFFF;
// Numbers that register_message gives lie from here on.
constexpr std::uint32_t registered_first = 0xC000;
}  // namespace message_number

// The word a system-command message carries (its low four bits masked off).
namespace system_command_code {
constexpr std::uintptr_t minimize = 0xF020;
constexpr std::uintptr_t close = 0xF060;
constexpr std::uintptr_t restore = 0xF120;
}  // namespace system_command_code

// Virtual-key codes the dialogs' keyboard navigation and the shell meet.
namespace key_code {
constexpr std::uintptr_t tab = 0x09;
constexpr std::uintptr_t enter = 0x0D;
constexpr std::uintptr_t escape = 0x1B;
}  // namespace key_code

// One message as the loop takes it: the window it is for (none for a
// message to the thread, such as quit), its number and two parameters, and
// the time and pointer position the system stamped on it.
struct window_message {
    native_window window;
    std::uint32_t number = 0;
    std::uintptr_t wparam = 0;
    std::intptr_t lparam = 0;
    std::uint32_t time = 0;
    std::int32_t pointer_x = 0;
    std::int32_t pointer_y = 0;

    bool is_quit() const { return number == message_number::quit; }
    // A quit message's code: its wParam as a signed 32-bit value.
    int quit_code() const { return static_cast<int>(static_cast<std::int32_t>(static_cast<std::uint32_t>(wparam))); }
};

// The low and high 16-bit words of a message parameter.
inline std::uint16_t low_word(std::uintptr_t value) { return static_cast<std::uint16_t>(value & 0xFFFF); }
inline std::uint16_t high_word(std::uintptr_t value) { return static_cast<std::uint16_t>((value >> 16) & 0xFFFF); }
inline std::uintptr_t make_word_pair(std::uint16_t low, std::uint16_t high) {
    return static_cast<std::uintptr_t>(low) | (static_cast<std::uintptr_t>(high) << 16);
}

class message_loop_service {
public:
    using steady_time = clock_service::steady_time;

    virtual ~message_loop_service() = default;

    // UI thread. Takes the next waiting message off the queue without
    // waiting; a timer that is due comes as a timer message once nothing
    // else waits. False when nothing waits.
    virtual bool take_message(window_message& message) = 0;

    // UI thread. Offers a message to the keyboard navigation of a dialog
    // (Tab and the arrow keys move between its controls, Enter presses the
    // default button, Esc sends the cancel command). True when the dialog
    // took it; the message is then done.
    virtual bool is_dialog_message(native_window dialog, const window_message& message) = 0;

    // UI thread. Turns key presses into character messages and hands the
    // message to its window's handler.
    virtual void translate_and_dispatch(const window_message& message) = 0;

    // UI thread. Sleeps until a message waits (any input, pointer and touch
    // included; a posted message; a quit; a due timer) or `work_due` comes.
    // `input_bound` is how long a system whose input arrives on its own may
    // go without a look (the shell's 25 ms): Windows wakes after at most that
    // long. The Linux stand-in has no such input (everything it delivers
    // wakes the wait at once), so it sleeps until `work_due` or the next
    // timer.
    virtual void wait_for_input(std::chrono::milliseconds input_bound, steady_time work_due) = 0;

    // UI thread. Answers the messages that other threads and programs have
    // sent (not posted) to the thread's windows and are waiting on, taking
    // nothing off the queue: for a UI thread that has to wait for something
    // else, so that a thread of its own asking one of its windows (a window
    // text) or another program's broadcast never waits on it. The Linux
    // stand-in has no sent messages: nothing to do.
    virtual void answer_sent_messages() {}

    // UI thread. Asks the loop to end: take_message gives a quit message
    // with this code once the messages posted before it are taken.
    virtual void post_quit(int code) = 0;

    // Any thread. Queues a message for a window of the UI thread; false
    // when the window does not exist (or the queue is full).
    virtual bool post_message(native_window window, std::uint32_t number, std::uintptr_t wparam,
                              std::intptr_t lparam) = 0;

    // The process-wide number of a message known by name ("TaskbarCreated");
    // the same name gives the same number in every program of the session.
    // 0 on failure.
    virtual std::uint32_t register_message(const std::string& name) = 0;

    // UI thread. Arms (or re-arms with a new period) the window's timer
    // `id`: a timer message to that window every `period`. False when the
    // system refuses.
    virtual bool set_timer(native_window window, std::uintptr_t id, std::chrono::milliseconds period) = 0;
    // UI thread. Stops a timer; false when it was not armed.
    virtual bool kill_timer(native_window window, std::uintptr_t id) = 0;

    // Milliseconds on the system's 64-bit tick counter. A fake clock
    // (platform/clock.h) installed in a test moves it.
    virtual std::uint64_t tick_count() = 0;
};

inline message_loop_service& current_message_loop() { return service_slot<message_loop_service>::current(); }

// The steady clock's milliseconds (what tick_count gives wherever the
// system's own counter is not used).
std::uint64_t steady_tick_count();

}  // namespace platform
}  // namespace wl
