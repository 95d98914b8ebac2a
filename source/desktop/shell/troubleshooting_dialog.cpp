#include "desktop/shell/troubleshooting_dialog.h"

#include <array>

#include "WLCore/config.h"
#include "WLCore/debug_log.h"
#include "WLCore/folders.h"
#include "desktop/shell/assistant_window.h"
#include "desktop/shell/windows_ui.h"
#include "desktop/ui/shown_text.h"
#include "network/web_addresses.h"
#include "platform/message_loop.h"
#include "platform/shell.h"
#include "resources/resource_ids.h"

namespace wl {

namespace {

using platform::native_window;

constexpr const char* tag = "[windows_ui:help]";

// The check boxes in the order of the UI's getters and setters.
constexpr std::array<std::int32_t, 13> log_boxes = {
    IDC_LOG_ERRORS,  IDC_LOG_WARNINGS, IDC_LOG_SCAN,          IDC_LOG_DEBUG, IDC_LOG_CTOR_DTOR,
    IDC_LOG_USER_INTERFACE, IDC_LOG_NETWORK, IDC_LOG_SERVICE, IDC_LOG_URL_CAPTURING,
    IDC_LOG_USER1,   IDC_LOG_USER2,    IDC_LOG_USER3,         IDC_LOG_USER4};

bool is_log_box(std::int32_t id) {
    for (const std::int32_t box : log_boxes)
        if (box == id) return true;
    return false;
}

// The messages whose names the log shows after the message line.
const char* message_name(std::uint32_t number) {
    switch (number) {
        case platform::message_number::init_dialog: return "WM_INITDIALOG";
        case platform::message_number::activate: return "WM_ACTIVATE";
        case platform::message_number::close: return "WM_CLOSE";
        case platform::message_number::key_down: return "WM_KEYDOWN";
        case platform::message_number::control_colour_static: return "WM_CTLCOLORSTATIC";
        case platform::message_number::command: return "WM_COMMAND";
        default: return nullptr;
    }
}

void log_ui(const std::string& text) { debug_log::write(text, log_mask::user_interface); }

platform::dialog_service& dialogs() { return platform::current_dialogs(); }

}  // namespace

troubleshooting_dialog::troubleshooting_dialog(windows_ui& shell) : shell_(shell) {}

bool troubleshooting_dialog::create_dialog_help() {
    debug_log::write("[windows_ui:dialog_help]hInstance = " + std::to_string(dialogs().program_module()),
                     log_mask::user_4);
    platform::dialog_service& system = dialogs();
    if (window_ && system.is_window(window_)) {
        log_ui("[windows_ui:create_dialog_help] HelpWindow already exists: " + handle_text(window_));
    } else {
        const platform::created_window made = system.create_dialog(IDD_TROUBLESHOOTING, *this);
        if (!made.window) {
            debug_log::write("[windows_ui:dialog_help]Error creating help dialog: " + made.error_text,
                             log_mask::error);
            window_ = native_window();
            return false;
        }
        window_ = made.window;
        log_ui("[windows_ui:create_dialog_help] HelpWindow created.  _hwnd_help = " + handle_text(window_));
    }
    platform::window_position top_most;
    top_most.order = platform::z_order::top_most;
    top_most.show = true;
    system.set_window_position(window_, top_most);
    system.set_active(window_);
    shell_.show_debug_log_level();
    return true;
}

bool troubleshooting_dialog::is_visible() {
    return window_ && dialogs().is_window(window_) && dialogs().is_visible(window_);
}

void troubleshooting_dialog::set_support_info(const std::string& text) {
    support_info_ = shown_text(text, support_text_limit);
    if (window_) dialogs().set_control_text(window_, IDC_SUPPORT_INFO, support_info_);
}

void troubleshooting_dialog::set_field(std::int32_t control, const std::string& text) {
    if (window_) dialogs().set_control_text(window_, control, shown_text(text, field_limit));
}

bool troubleshooting_dialog::log_checked(std::size_t order) {
    return window_ && order < log_boxes.size() && dialogs().is_button_checked(window_, log_boxes[order]);
}

void troubleshooting_dialog::set_log_checked(std::size_t order, bool checked) {
    if (window_ && order < log_boxes.size()) dialogs().check_button(window_, log_boxes[order], checked);
}

void troubleshooting_dialog::update_send_button() {
    if (window_) dialogs().enable_control(window_, IDC_SEND_DEBUG_LOG, !sending_ && config::instance().is_authenticated());
}

void troubleshooting_dialog::copy_to_clipboard() {
    // Unicode text, so every character of the support text arrives whole.
    platform::current_shell().set_clipboard_text(support_info_);
}

void troubleshooting_dialog::send_debug_log() {
    if (sending_) return;
    sending_ = true;
    update_send_button();
    shell_.send_debug_log_in_background(window_);
}

// ---- The dialog's messages ----

void troubleshooting_dialog::on_message(native_window, const platform::window_message& message) {
    if (!debug_log::writes(log_mask::user_interface)) return;
    log_ui(std::string(tag) + "message = " + std::to_string(message.number) +
           "  wmId = " + std::to_string(platform::low_word(message.wparam)) +
           "  wmEvent = " + std::to_string(platform::high_word(message.wparam)));
    if (const char* name = message_name(message.number)) log_ui(std::string(tag) + name);
}

void troubleshooting_dialog::on_init(native_window self) {
    window_ = self;
    platform::dialog_service& system = dialogs();
    system.set_window_icons(self, IDI_WENDLOW);
    system.set_control_text(self, IDC_DEBUG_LOG_LOCATION, shown_text(debug_log_path(), field_limit));
    system.set_control_text(self, IDC_SUPPORT_INFO, support_info_);
    system.check_radio_button(self, IDC_CLICK_OPENS_ASSISTANT, IDC_CLICK_OPENS_MENU,
                              config::instance().get_primary_click_opens_menu() ? IDC_CLICK_OPENS_MENU
                                                                                : IDC_CLICK_OPENS_ASSISTANT);
    system.set_foreground(self);
    system.show_window(self, platform::show_command::show);
}

void troubleshooting_dialog::on_command(native_window self, const platform::command_event& command) {
    const std::int32_t id = command.id;
    switch (id) {
        case IDC_COPY_TO_CLIPBOARD: copy_to_clipboard(); return;
        case IDC_SEND_DEBUG_LOG: send_debug_log(); return;
        case IDC_CONTACT_SUPPORT: shell_.ux_open_url(quickhelp_url(support_info_)); return;
        case IDC_OPEN_CONFIG_DIRECTORY:
            dialogs().end_dialog(self, 0);
            shell_.open_folder(data_folder());
            return;
        case IDC_CLICK_OPENS_ASSISTANT:
        case IDC_CLICK_OPENS_MENU:
            if (command.code == platform::notification_code::clicked) {
                shell_.set_primary_click_opens_menu(id == IDC_CLICK_OPENS_MENU);
            }
            return;
        case platform::cancel_id:
            // Esc closes it as its close box does.
            on_close(self);
            return;
        default: break;
    }
    if (is_log_box(id)) shell_.apply_debug_log_level();
}

void troubleshooting_dialog::on_close(native_window self) { dialogs().end_dialog(self, 0); }

void troubleshooting_dialog::on_activate(native_window self, bool active) { shell_.set_active_dialog(self, active); }

void troubleshooting_dialog::on_key_down(native_window, std::uintptr_t key) {
    if (key == platform::key_code::enter) log_ui(std::string(tag) + "Return Pressed");
}

void troubleshooting_dialog::on_app_message(native_window, std::uint32_t number, std::uintptr_t wparam, std::intptr_t) {
    if (number != WM_DEBUG_LOG_SENT) return;
    sending_ = false;
    update_send_button();
    shell_.show_message_box(wparam != 0 ? "Debug log was successfully received by the server."
                                        : "There was a problem sending the debug log server. The location of the "
                                          "debug log is displayed on the diagnostics window. You can attach the "
                                          "file to a support ticket.",
                            "");
}

void troubleshooting_dialog::on_uncaught(native_window, const std::string& what) noexcept {
    try {
        debug_log::write(std::string(tag) + " Caught exception: " + what, log_mask::error);
    } catch (...) {
    }
}

}  // namespace wl
