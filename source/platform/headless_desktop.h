#pragma once
// A desktop without a window system: the message loop, the dialogs and
// their controls, and the notification area kept as state, with messages
// delivered to the windows' handlers as the system delivers them (a dialog
// made from its template gets its init event before create_dialog returns,
// a shown window is activated, a posted message and a due timer come out of
// take_message, a click on an automatic check box toggles it and sends the
// command). It is the Linux program's stand-in for all three services,
// where it announces every change a user would see (a window shown or
// hidden, the tray icon's picture and tip, a balloon, a menu, the taskbar
// progress) as one line, and the tests' fake (tests/support/fakes/
// fake_desktop.h), which drives it and reads it back.
//
// Time is the platform clock's (timers fall due as a fake clock moves), and
// the loop's wait sleeps on the clock's waits (platform/wait.h).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/dialog_template.h"
#include "platform/dialogs.h"
#include "platform/message_loop.h"
#include "platform/notification_area.h"
#include "platform/wait.h"

namespace wl {
namespace platform {

class headless_desktop : public message_loop_service, public dialog_service, public notification_area_service {
public:
    // Receives each line a user would see.
    using announcer = std::function<void(const std::string& line)>;
    explicit headless_desktop(announcer announce = announcer());
    ~headless_desktop() override;
    headless_desktop(const headless_desktop&) = delete;
    headless_desktop& operator=(const headless_desktop&) = delete;

    // ---- What is kept (copies, for readers) ----
    struct control_state {
        control_template from;  // the template it was made from
        std::string text;
        bool checked = false;
        bool enabled = true;
        bool visible = true;
        rect bounds;  // client pixels of its dialog
        font_handle font;
        icon_handle icon;
        bool marquee = false;
        bool default_style = false;
    };
    struct window_state {
        native_window window;
        std::uint32_t resource = 0;
        std::string caption;
        std::uint32_t style = 0;
        std::uint32_t extended_style = 0;
        bool visible = false;
        bool minimized = false;
        bool top_most = false;
        bool dark_title_bar = false;
        bool taskbar_messages_allowed = false;
        rect bounds;  // screen pixels
        std::uint32_t dpi = 96;
        std::uint32_t icon_resource = 0;
        std::int32_t default_id = 0;
        std::int32_t focus = 0;  // id of the control with the keyboard focus
        std::vector<control_state> controls;

        const control_state* control(std::int32_t id) const;
    };
    struct tray_icon_state {
        notification_icon icon;
        std::uint32_t callback_message = 0;
        std::uint32_t picture_resource = 0;  // the resource of the picture shown, 0 none
        icon_handle picture_handle;
        std::string tip;  // as the notification area shows it (cut)
        bool hidden = false;
        std::uint32_t version = 0;
    };
    struct shown_balloon {
        notification_icon icon;
        std::string title;  // as shown (cut)
        std::string text;   // as shown (cut)
        balloon_icon kind = balloon_icon::user;
        bool no_sound = true;
        std::uint32_t picture_resource = 0;
    };
    struct shown_menu {
        native_window owner;
        menu items;
        point at;
    };
    struct progress_shown {
        progress_state state = progress_state::none;
        std::uint64_t done = 0;
        std::uint64_t total = 0;
    };
    struct timer_state {
        native_window window;
        std::uintptr_t id = 0;
        std::chrono::milliseconds period{0};
        steady_time due;
    };

    std::optional<window_state> window(native_window window) const;
    std::vector<native_window> windows() const;
    // The first live window made from the resource; none when there is none.
    native_window find_window(std::uint32_t resource) const;
    native_window active_window() const;
    native_window foreground_window() const;
    std::vector<tray_icon_state> tray_icons() const;
    std::optional<tray_icon_state> tray_icon(const notification_icon& icon) const;
    std::vector<shown_balloon> balloons() const;
    std::optional<shown_menu> last_menu() const;
    std::size_t menus_shown() const;
    std::optional<progress_shown> progress(native_window window) const;
    std::vector<timer_state> timers() const;
    std::size_t waiting_messages() const;
    // Drawing objects made and not yet deleted.
    std::size_t live_brushes() const;
    std::size_t live_fonts() const;
    std::size_t live_icons() const;
    struct font_made {
        std::string face;
        std::int32_t points = 0;
        std::uint32_t dpi = 0;
        bool underline = false;
    };
    std::optional<font_made> font(font_handle font) const;
    std::optional<colour> brush_colour(brush_handle brush) const;

    // ---- Driving it (what a user or the system would do) ----
    // The monitors' work areas; the first is the primary one.
    void set_work_areas(std::vector<rect> work_areas);
    void set_window_dpi(native_window window, std::uint32_t dpi);
    void set_pointer_position(point at);
    // A message handled before this returns (SendMessage); none when the
    // window does not exist.
    std::optional<std::intptr_t> send(native_window window, std::uint32_t number, std::uintptr_t wparam,
                                      std::intptr_t lparam);
    // The user clicks a control: nothing when it is hidden or disabled (false);
    // an automatic check box toggles, an automatic radio button is checked and
    // the others of its group cleared; then the command reaches the dialog.
    bool click(native_window dialog, std::int32_t id);
    // The next menu shown chooses this command, as a user would, when it holds
    // it and it is not greyed (0: the menu is dismissed).
    void choose_next_menu_item(std::uint16_t id);
    // The system refuses the next adds of a notification-area icon.
    void refuse_icon_adds(int count);
    // The taskbar restarts: every icon is gone, and every window hears
    // "TaskbarCreated" (posted).
    void restart_taskbar();
    // create_taskbar_progress gives none while this is set.
    void refuse_taskbar_progress(bool refuse);
    // The window moved to a monitor of another DPI: the DPI-changed message,
    // with the system's suggested rectangle when given.
    void change_dpi(native_window window, std::uint32_t dpi, std::optional<rect> suggested);
    // The user signs out: the session-end query and, when every window agreed,
    // the end itself; true when it went ahead.
    bool end_session();
    // What a window's painting would do.
    struct fill {
        rect area;
        std::optional<platform::colour> solid;  // a fill with a colour of its own
        brush_handle brush;
    };
    std::optional<std::vector<fill>> erase_background(native_window window);
    std::optional<control_colours> control_colour(native_window window, std::int32_t id);
    cursor_kind cursor_over(native_window window, std::int32_t id);

    // ---- message_loop_service ----
    bool take_message(window_message& message) override;
    bool is_dialog_message(native_window dialog, const window_message& message) override;
    void translate_and_dispatch(const window_message& message) override;
    void wait_for_input(std::chrono::milliseconds input_bound, steady_time work_due) override;
    void post_quit(int code) override;
    bool post_message(native_window window, std::uint32_t number, std::uintptr_t wparam,
                      std::intptr_t lparam) override;
    std::uint32_t register_message(const std::string& name) override;
    bool set_timer(native_window window, std::uintptr_t id, std::chrono::milliseconds period) override;
    bool kill_timer(native_window window, std::uintptr_t id) override;
    std::uint64_t tick_count() override;

    // ---- dialog_service ----
    std::uintptr_t program_module() override { return 1; }
    bool make_process_per_monitor_dpi_aware() override;
    bool register_progress_bar_class() override { return true; }
    created_window create_dialog(std::uint32_t resource, window_handler& handler) override;
    bool destroy_window(native_window window) override;
    bool end_dialog(native_window window, std::intptr_t result) override;
    bool is_window(native_window window) override;
    window_handler* handler_of(native_window window) override;
    bool show_window(native_window window, show_command command) override;
    bool is_visible(native_window window) override;
    bool is_minimized(native_window window) override;
    bool set_foreground(native_window window) override;
    bool set_active(native_window window) override;
    native_window foreground_root_owner() override;
    bool set_window_position(native_window window, const window_position& position) override;
    rect window_rect(native_window window) override;
    rect client_rect(native_window window) override;
    std::uint32_t dpi_of(native_window window) override;
    rect window_rect_for_client(native_window window, std::int32_t client_width, std::int32_t client_height,
                                std::uint32_t dpi) override;
    std::optional<rect> monitor_work_area(native_window window) override;
    rect primary_work_area() override;
    bool add_clip_children_style(native_window window) override;
    bool set_window_icons(native_window window, std::uint32_t icon_resource) override;
    bool allow_taskbar_messages(native_window window) override;
    bool set_dark_title_bar(native_window window, bool dark) override;
    bool redraw(native_window window) override;
    bool invalidate(native_window window) override;
    bool send_close(native_window window) override;
    bool set_control_text(native_window dialog, std::int32_t id, const std::string& text) override;
    std::string control_text(native_window dialog, std::int32_t id) override;
    bool check_button(native_window dialog, std::int32_t id, bool checked) override;
    bool is_button_checked(native_window dialog, std::int32_t id) override;
    bool check_radio_button(native_window dialog, std::int32_t first, std::int32_t last,
                            std::int32_t checked) override;
    bool enable_control(native_window dialog, std::int32_t id, bool enabled) override;
    bool is_control_enabled(native_window dialog, std::int32_t id) override;
    bool show_control(native_window dialog, std::int32_t id, bool shown) override;
    bool is_control_visible(native_window dialog, std::int32_t id) override;
    bool set_control_bounds(native_window dialog, std::int32_t id, const rect& bounds) override;
    rect control_bounds(native_window dialog, std::int32_t id) override;
    bool set_control_font(native_window dialog, std::int32_t id, font_handle font) override;
    bool set_control_icon(native_window dialog, std::int32_t id, icon_handle icon) override;
    bool set_marquee(native_window dialog, std::int32_t id, bool running) override;
    bool set_default_id(native_window dialog, std::int32_t id) override;
    bool set_default_button_style(native_window dialog, std::int32_t id, bool is_default) override;
    std::int32_t focused_control(native_window dialog) override;
    bool focus_control(native_window dialog, std::int32_t id) override;
    bool focus_window(native_window window) override;
    brush_handle create_solid_brush(colour colour) override;
    void delete_brush(brush_handle brush) override;
    font_handle create_font(const std::string& face, std::int32_t points, std::uint32_t dpi, bool underline) override;
    void delete_font(font_handle font) override;
    icon_handle load_icon(std::uint32_t resource, std::int32_t size) override;
    icon_handle load_error_icon(std::int32_t size) override;
    void destroy_icon(icon_handle icon) override;

    // ---- notification_area_service ----
    bool add_icon(const notification_icon& icon, const icon_change& change) override;
    bool modify_icon(const notification_icon& icon, const icon_change& change) override;
    bool delete_icon(const notification_icon& icon) override;
    bool set_icon_version(const notification_icon& icon, std::uint32_t version) override;
    point pointer_position() override;
    bool show_popup_menu(native_window owner, const menu& items, point at) override;
    std::unique_ptr<taskbar_progress> create_taskbar_progress() override;

    // What a user is told a picture looks like ("program icon", "red dot", ...).
    static std::string picture_name(std::uint32_t resource);
    // The one line a menu is announced with.
    static std::string describe_menu(const menu& items);

private:
    struct window_record;
    struct icon_record;
    class progress_record;

    window_record* find(native_window window);
    const window_record* find(native_window window) const;
    // Hands a message to a window's handler outside the lock; none when the
    // window is gone.
    std::optional<delivery> deliver(native_window window, const window_message& message);
    std::optional<delivery> deliver(native_window window, std::uint32_t number, std::uintptr_t wparam = 0,
                                    std::intptr_t lparam = 0);
    // Moves the activation (and the foreground) to `window` (none: nobody),
    // telling the old and the new one.
    void activate(native_window window);
    void set_visible(native_window window, bool visible);
    void announce(const std::string& line);
    message_meanings meanings_for(native_window window);
    void apply_icon_change(icon_record& record, const icon_change& change, std::vector<std::string>& lines);
    std::uint32_t resource_of(icon_handle icon) const;

    mutable std::mutex mutex_;
    announcer announce_;
    wait_signal wake_;
    std::uintptr_t next_handle_ = 0x10000;
    std::map<std::uintptr_t, std::unique_ptr<window_record>> windows_;
    std::vector<window_message> queue_;
    std::optional<int> quit_code_;
    std::vector<timer_state> timers_;
    std::map<std::string, std::uint32_t> registered_;
    std::uint32_t next_registered_ = message_number::registered_first;
    native_window active_;
    native_window foreground_;
    std::vector<rect> work_areas_;
    point pointer_;
    std::vector<std::unique_ptr<icon_record>> icons_;
    std::vector<shown_balloon> balloons_;
    std::optional<shown_menu> last_menu_;
    std::size_t menus_shown_ = 0;
    std::uint16_t menu_choice_ = 0;
    int refused_icon_adds_ = 0;
    bool refuse_progress_ = false;
    std::map<std::uintptr_t, progress_shown> progress_;
    std::map<std::uintptr_t, colour> brushes_;
    std::map<std::uintptr_t, font_made> fonts_;
    std::map<std::uintptr_t, std::uint32_t> icon_handles_;  // handle -> resource (0: the error icon)
    bool dpi_aware_ = false;
};

}  // namespace platform
}  // namespace wl
