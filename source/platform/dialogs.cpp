#include "platform/dialogs.h"

#include <exception>

namespace wl {
namespace platform {

dialog_service& system_dialogs();

template <>
dialog_service& service_slot<dialog_service>::system() {
    return system_dialogs();
}

tray_event decode_tray_event(std::uintptr_t wparam, std::intptr_t lparam) {
    tray_event event;
    event.wparam = wparam;
    event.lparam = lparam;
    event.code = low_word(static_cast<std::uintptr_t>(lparam));
    using kind = tray_event::kind;
    switch (event.code) {
        case message_number::mouse_move: event.what = kind::pointer_moved; break;
        case message_number::left_button_down: event.what = kind::left_down; break;
        case message_number::left_button_up: event.what = kind::left_up; break;
        case message_number::left_button_double_click: event.what = kind::left_double_click; break;
        case message_number::right_button_down: event.what = kind::right_down; break;
        case message_number::right_button_up: event.what = kind::right_up; break;
        case message_number::right_button_double_click: event.what = kind::right_double_click; break;
        case 0x007B: event.what = kind::context_menu; break;                       // WM_CONTEXTMENU
        case message_number::user + 0: event.what = kind::select; break;           // NIN_SELECT
        case message_number::user + 1: event.what = kind::key_select; break;       // NIN_KEYSELECT
        case message_number::user + 2: event.what = kind::balloon_shown; break;    // NIN_BALLOONSHOW
        case message_number::user + 3: event.what = kind::balloon_hidden; break;   // NIN_BALLOONHIDE
        case message_number::user + 4: event.what = kind::balloon_timed_out; break;  // NIN_BALLOONTIMEOUT
        case message_number::user + 5: event.what = kind::balloon_clicked; break;  // NIN_BALLOONUSERCLICK
        default: event.what = kind::other; break;
    }
    return event;
}

namespace {

size_kind size_kind_of(std::uintptr_t wparam) {
    switch (wparam) {
        case 0: return size_kind::restored;   // SIZE_RESTORED
        case 1: return size_kind::minimized;  // SIZE_MINIMIZED
        case 2: return size_kind::maximized;  // SIZE_MAXIMIZED
        default: return size_kind::other;
    }
}

system_command_kind system_command_of(std::uintptr_t wparam) {
    switch (wparam & 0xFFF0) {
        case system_command_code::minimize: return system_command_kind::minimize;
        case system_command_code::close: return system_command_kind::close;
        case system_command_code::restore: return system_command_kind::restore;
        default: return system_command_kind::other;
    }
}

std::int32_t signed_low_word(std::intptr_t value) {
    return static_cast<std::int16_t>(low_word(static_cast<std::uintptr_t>(value)));
}
std::int32_t signed_high_word(std::intptr_t value) {
    return static_cast<std::int16_t>(high_word(static_cast<std::uintptr_t>(value)));
}

delivery typed_event(window_handler& handler, native_window self, const window_message& message,
                     const message_meanings& meanings) {
    const std::uint32_t number = message.number;
    const std::uintptr_t wparam = message.wparam;
    const std::intptr_t lparam = message.lparam;
    // The registered and per-window numbers first: they are not constants.
    if (number != 0) {
        if (number == meanings.taskbar_created) {
            handler.on_taskbar_created(self);
            return {true, 0};
        }
        if (number == meanings.taskbar_button_created) {
            handler.on_taskbar_button_created(self);
            return {true, 0};
        }
        if (number == meanings.tray_callback) {
            handler.on_tray_callback(self, decode_tray_event(wparam, lparam));
            return {true, 0};
        }
    }
    switch (number) {
        case message_number::init_dialog:
            handler.on_init(self);
            return {true, 1};  // the dialog manager sets the default focus
        case message_number::command: {
            command_event command;
            command.id = low_word(wparam);
            command.code = high_word(wparam);
            command.control.value = static_cast<std::uintptr_t>(lparam);
            handler.on_command(self, command);
            return {true, 0};
        }
        case message_number::timer:
            handler.on_timer(self, wparam);
            return {true, 0};
        case message_number::close:
            handler.on_close(self);
            return {true, 0};
        case message_number::destroy:
            handler.on_destroy(self);
            return {false, 0};
        case message_number::activate:
            handler.on_activate(self, low_word(wparam) != 0);  // WA_INACTIVE is 0
            return {false, 0};
        case message_number::size:
            handler.on_size(self, size_kind_of(wparam), signed_low_word(lparam), signed_high_word(lparam));
            return {false, 0};
        case message_number::show_window:
            handler.on_show(self, wparam != 0, lparam == 0);
            return {false, 0};
        case message_number::system_command:
            handler.on_system_command(self, system_command_of(wparam));
            return {false, 0};
        case message_number::key_down:
            handler.on_key_down(self, wparam);
            return {false, 0};
        case message_number::dpi_changed:
            // lParam points at the suggested rectangle (the system's RECT,
            // which rect matches field for field).
            handler.on_dpi_changed(self, low_word(wparam), reinterpret_cast<const rect*>(lparam));
            return {true, 0};
        case message_number::query_end_session:
            return {true, handler.on_query_end_session(self) ? 1 : 0};
        case message_number::end_session:
            handler.on_end_session(self, wparam != 0);
            return {true, 0};
        default: break;
    }
    if (number >= message_number::app && number <= message_number::app_last) {
        handler.on_app_message(self, number, wparam, lparam);
        return {true, 0};
    }
    return {false, 0};
}

}  // namespace

delivery deliver_message(window_handler& handler, native_window self, const window_message& message,
                         const message_meanings& meanings) {
    try {
        handler.on_message(self, message);
        return typed_event(handler, self, message, meanings);
    } catch (const std::exception& error) {
        handler.on_uncaught(self, error.what());
    } catch (...) {
        handler.on_uncaught(self, "unknown exception");
    }
    // What the event would have answered had it finished is unknown; a
    // session end is never held up by a failed handler.
    if (message.number == message_number::query_end_session) return {true, 1};
    return {true, 0};
}

}  // namespace platform
}  // namespace wl
