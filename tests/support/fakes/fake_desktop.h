#pragma once
// The message loop, the dialogs and the notification area for tests: the
// headless desktop (platform/headless_desktop.h) installed in all three
// services' slots for a scope, with a driver beside it. It makes dialogs
// from the program's real templates, delivers messages to their handlers as
// the system does, and keeps every line a user would have seen.
//
//     wl::tests::installed<wl::tests::fake_desktop> desktop;
//     my_handler handler;
//     auto made = wl::platform::current_dialogs().create_dialog(IDD_TROUBLESHOOTING, handler);
//     desktop.click(made.window, IDC_LOG_ERRORS);           // a user's click
//     desktop.choose_next_menu_item(IDM_QUIT);              // the next menu's choice
//     desktop.post(made.window, WM_APP + 100);              // a private message...
//     desktop.pump();                                       // ...taken and dispatched
//     clock.advance(std::chrono::milliseconds(4000));       // timers fall due (fake_clock)
//     desktop.tray_icons(), desktop.balloons(), desktop.announcements()

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "platform/dialogs.h"
#include "platform/headless_desktop.h"
#include "platform/message_loop.h"
#include "platform/notification_area.h"
#include "platform/service_slot.h"
#include "support/installed.h"

namespace wl {
namespace tests {

class fake_desktop : public platform::headless_desktop {
public:
    fake_desktop() : headless_desktop([this](const std::string& line) { record(line); }) {}

    // Driver: the lines a user would have seen (what the Linux stand-in prints).
    std::vector<std::string> announcements() const {
        std::lock_guard<std::mutex> lock(lines_mutex_);
        return lines_;
    }
    void clear_announcements() {
        std::lock_guard<std::mutex> lock(lines_mutex_);
        lines_.clear();
    }

    // Driver: posts a message, as another thread or the system would.
    bool post(platform::native_window window, std::uint32_t number, std::uintptr_t wparam = 0,
              std::intptr_t lparam = 0) {
        return post_message(window, number, wparam, lparam);
    }
    // Driver: a command (a menu item, a button) handled before this returns.
    bool command(platform::native_window window, std::uint16_t id,
                 std::uint16_t code = platform::notification_code::clicked) {
        return send(window, platform::message_number::command, platform::make_word_pair(id, code), 0).has_value();
    }
    // Driver: a timer message handled before this returns (to move time
    // itself, move the fake clock and pump).
    bool fire_timer(platform::native_window window, std::uintptr_t id) {
        return send(window, platform::message_number::timer, id, 0).has_value();
    }
    // Driver: a pointer event on a notification-area icon (the low word of
    // lParam), handled before this returns.
    bool tray_pointer(const platform::notification_icon& icon, std::uint16_t mouse_message) {
        const auto state = tray_icon(icon);
        if (!state || state->callback_message == 0) return false;
        return send(icon.window, state->callback_message, icon.id, mouse_message).has_value();
    }
    // Driver: takes and dispatches what waits (a due timer included), as the
    // message loop would, at most `limit` messages; gives how many. A quit
    // message stays taken and is counted.
    std::size_t pump(std::size_t limit = 1000) {
        std::size_t taken = 0;
        platform::window_message message;
        while (taken < limit && take_message(message)) {
            ++taken;
            if (message.is_quit()) {
                quit_seen_ = true;
                quit_code_seen_ = message.quit_code();
                continue;
            }
            translate_and_dispatch(message);
        }
        return taken;
    }
    bool quit_seen() const { return quit_seen_; }
    int quit_code_seen() const { return quit_code_seen_; }

private:
    void record(const std::string& line) {
        std::lock_guard<std::mutex> lock(lines_mutex_);
        lines_.push_back(line);
    }

    mutable std::mutex lines_mutex_;
    std::vector<std::string> lines_;
    bool quit_seen_ = false;
    int quit_code_seen_ = 0;
};

// A fake desktop stands in for three services at once.
template <>
class installed<fake_desktop> : public fake_desktop {
public:
    installed() {
        previous_loop_ = platform::service_slot<platform::message_loop_service>::install(this);
        previous_dialogs_ = platform::service_slot<platform::dialog_service>::install(this);
        previous_area_ = platform::service_slot<platform::notification_area_service>::install(this);
    }
    ~installed() override {
        platform::service_slot<platform::notification_area_service>::install(previous_area_);
        platform::service_slot<platform::dialog_service>::install(previous_dialogs_);
        platform::service_slot<platform::message_loop_service>::install(previous_loop_);
    }
    installed(const installed&) = delete;
    installed& operator=(const installed&) = delete;

private:
    platform::message_loop_service* previous_loop_ = nullptr;
    platform::dialog_service* previous_dialogs_ = nullptr;
    platform::notification_area_service* previous_area_ = nullptr;
};

}  // namespace tests
}  // namespace wl
