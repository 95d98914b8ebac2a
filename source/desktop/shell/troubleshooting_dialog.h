#pragma once
// The troubleshooting dialog (dialog 118): what the client sees now, the
// support text and the debug log's place; copying the support text, sending
// the debug log, the support page, the data folder, the debug log's
// categories and what a click on the tray icon does. Made on first use,
// hidden by its close box and shown again by the next request; never
// destroyed while the client runs.
//
// Every text it shows comes from outside the program (window titles,
// addresses, the service's status text): each is repaired into valid text
// and bounded before it reaches a control. Sending the debug log runs on
// the UI's background worker; the dialog shows the box when it has ended,
// so the window stays answerable meanwhile.

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/dialogs.h"

namespace wl {

class windows_ui;

class troubleshooting_dialog : public platform::window_handler {
public:
    // The most a field shows, and the support text.
    static constexpr std::size_t field_limit = 4096;
    static constexpr std::size_t support_text_limit = 16384;

    explicit troubleshooting_dialog(windows_ui& shell);

    // Makes the dialog on first use (logged when it already exists), shows
    // it top-most and active, and fills the check boxes from the debug-log
    // level. False, logged, when the system refuses to make it.
    bool create_dialog_help();
    bool is_visible();
    platform::native_window window() const { return window_; }

    // The support text, kept for the clipboard and the support page and
    // shown in its field.
    void set_support_info(const std::string& text);
    const std::string& support_info() const { return support_info_; }
    // One of the ten fields, by control id.
    void set_field(std::int32_t control, const std::string& text);
    // The debug-log check boxes in the order of the UI's getters (errors,
    // warnings, scan, debug, C/DTOR, user interface, network, service, URL
    // capturing, user 1 to 4); unchecked while the dialog does not exist.
    bool log_checked(std::size_t order);
    void set_log_checked(std::size_t order, bool checked);
    // Enables "Send Debug Log" while signed in (and no send is under way).
    void update_send_button();

    // ---- window_handler ----
    void on_message(platform::native_window self, const platform::window_message& message) override;
    void on_init(platform::native_window self) override;
    void on_command(platform::native_window self, const platform::command_event& command) override;
    void on_close(platform::native_window self) override;
    void on_activate(platform::native_window self, bool active) override;
    void on_key_down(platform::native_window self, std::uintptr_t key) override;
    void on_app_message(platform::native_window self, std::uint32_t number, std::uintptr_t wparam,
                        std::intptr_t lparam) override;
    void on_uncaught(platform::native_window self, const std::string& what) noexcept override;

private:
    void copy_to_clipboard();
    void send_debug_log();

    windows_ui& shell_;
    platform::native_window window_;
    std::string support_info_;
    bool sending_ = false;
};

}  // namespace wl
