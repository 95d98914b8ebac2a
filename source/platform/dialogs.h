#pragma once
// Dialogs and controls: a modeless dialog made from a dialog resource, whose
// messages reach a handler object of the caller's as typed events; the calls
// the shell makes on windows (show, hide, activate, place, DPI, work area,
// top-most, dark title bar, icons) and on the controls of a dialog (texts,
// check boxes, radio buttons, enabling, showing, placing, fonts, icons, the
// default button, keyboard focus); and the few drawing objects the
// Assistant's fallback panel paints with (brushes, fonts, icons at a size).
//
// On Windows: CreateDialogParam with the program's own resources, a dialog
// procedure that keeps the handler in the window's user data, and the user32
// and gdi32 calls named beside each operation (dwmapi and comctl32 are loaded
// from the system folder only). On Linux a headless stand-in (see
// platform/headless_desktop.h) reads the same dialog templates, keeps every
// window's and control's state and prints what a user would see; the tests'
// fake is the same model with a driver.
//
// Everything here belongs to the UI thread.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/message_loop.h"
#include "platform/native_window.h"
#include "platform/service_slot.h"

namespace wl {
namespace platform {

// Rectangles in pixels, right and bottom exclusive (the system's RECT).
struct rect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;

    std::int32_t width() const { return right - left; }
    std::int32_t height() const { return bottom - top; }
    friend bool operator==(const rect& a, const rect& b) {
        return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
    }
    friend bool operator!=(const rect& a, const rect& b) { return !(a == b); }
};

struct point {
    std::int32_t x = 0;
    std::int32_t y = 0;
};

struct colour {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    friend bool operator==(colour a, colour b) { return a.red == b.red && a.green == b.green && a.blue == b.blue; }
};

// Drawing objects made by this service; 0 is none. Whoever makes one
// deletes it (delete_brush, delete_font, destroy_icon) once nothing uses it.
template <class Kind>
struct drawing_handle {
    std::uintptr_t value = 0;
    explicit operator bool() const { return value != 0; }
    friend bool operator==(drawing_handle a, drawing_handle b) { return a.value == b.value; }
    friend bool operator!=(drawing_handle a, drawing_handle b) { return a.value != b.value; }
};
using brush_handle = drawing_handle<struct brush_kind>;
using font_handle = drawing_handle<struct font_kind>;
using icon_handle = drawing_handle<struct icon_kind>;

// A command message: a control's notification, a menu item or a key of the
// dialog manager (Enter: the default button's id, Esc: `cancel_id`).
struct command_event {
    std::uint16_t id = 0;
    std::uint16_t code = 0;  // the notification code (high word of wParam)
    native_window control;   // the control that sent it; none for menus
};
namespace notification_code {
constexpr std::uint16_t clicked = 0;  // BN_CLICKED and STN_CLICKED; also every menu command
}
constexpr std::uint16_t ok_id = 1;
constexpr std::uint16_t cancel_id = 2;

enum class size_kind { restored, minimized, maximized, other };
enum class system_command_kind { minimize, close, restore, other };
enum class cursor_kind { standard, hand };

// A pointer event on a notification-area icon (the tray callback message):
// `code` is the low word of lParam, which names the mouse event, and `kind`
// its meaning. With NOTIFYICON_VERSION_4 the high word of lParam holds the
// icon's id and wParam the pointer's position; before it wParam is the id.
struct tray_event {
    enum class kind {
        pointer_moved,
        left_down,
        left_up,
        left_double_click,
        right_down,
        right_up,
        right_double_click,
        context_menu,     // version 4: the menu key or a right click
        select,           // version 4: a left click or the space key
        key_select,       // version 4: Enter
        balloon_shown,
        balloon_hidden,
        balloon_timed_out,
        balloon_clicked,
        other,
    };
    kind what = kind::other;
    std::uint16_t code = 0;
    std::uintptr_t wparam = 0;
    std::intptr_t lparam = 0;
};
tray_event decode_tray_event(std::uintptr_t wparam, std::intptr_t lparam);

// How a static control is drawn (the answer to its colour message).
struct control_colours {
    colour text;
    bool transparent_background = true;
    brush_handle background;  // what the control's background is filled with
};

// Paints during the erase-background event, in client coordinates.
class painter {
public:
    virtual ~painter() = default;
    virtual void fill(const rect& area, brush_handle brush) = 0;
    virtual void fill(const rect& area, colour solid) = 0;
};

// The receiver of a window's messages. Each message first reaches
// on_message (for the window procedure's log line), then the typed event
// below; an event the handler does not override does what the system does
// by default. A handler lives at least until its window's on_destroy.
// A handler must not let an exception out: one that does ends at the window
// procedure's edge and reaches on_uncaught, which may log it.
class window_handler {
public:
    virtual ~window_handler() = default;

    // Every message, before its typed event.
    virtual void on_message(native_window /*self*/, const window_message& /*message*/) {}

    // The dialog was made (WM_INITDIALOG); `self` is its window, already
    // valid for every call here. The default keyboard focus applies.
    virtual void on_init(native_window /*self*/) {}
    virtual void on_command(native_window /*self*/, const command_event& /*command*/) {}
    virtual void on_timer(native_window /*self*/, std::uintptr_t /*id*/) {}
    // The close box, Alt+F4 or a close message. Nothing happens by default
    // (a dialog is not ended or hidden unless the handler does it).
    virtual void on_close(native_window /*self*/) {}
    // The window is going; the handler must not use `self` afterwards.
    virtual void on_destroy(native_window /*self*/) {}
    virtual void on_activate(native_window /*self*/, bool /*active*/) {}
    virtual void on_size(native_window /*self*/, size_kind /*kind*/, std::int32_t /*client_width*/,
                         std::int32_t /*client_height*/) {}
    // Shown or hidden; `by_show_call` when a show or hide call caused it
    // (not a parent being minimised or restored).
    virtual void on_show(native_window /*self*/, bool /*shown*/, bool /*by_show_call*/) {}
    // A command of the system menu or the title bar; the system's own
    // handling (minimise, close, restore) follows in every case.
    virtual void on_system_command(native_window /*self*/, system_command_kind /*kind*/) {}
    virtual void on_key_down(native_window /*self*/, std::uintptr_t /*key*/) {}
    // The window's DPI changed (it moved to another monitor, or the scale
    // changed); `suggested` is where the system proposes to put it, when it
    // says. Nothing moves unless the handler moves it.
    virtual void on_dpi_changed(native_window /*self*/, std::uint32_t /*dpi*/, const rect* /*suggested*/) {}
    // The registered message "TaskbarCreated": the taskbar (re)started and
    // lost every notification-area icon.
    virtual void on_taskbar_created(native_window /*self*/) {}
    // The registered message "TaskbarButtonCreated": this window's taskbar
    // button exists now.
    virtual void on_taskbar_button_created(native_window /*self*/) {}
    // A private message (message_number::app to app_last) that is not the
    // window's tray callback.
    virtual void on_app_message(native_window /*self*/, std::uint32_t /*number*/, std::uintptr_t /*wparam*/,
                                std::intptr_t /*lparam*/) {}
    // The callback message of a notification-area icon of this window.
    virtual void on_tray_callback(native_window /*self*/, const tray_event& /*event*/) {}
    // The user signs out or the system shuts down: true lets the session end.
    virtual bool on_query_end_session(native_window /*self*/) { return true; }
    // The session ends now (`ending`) or the end was called off. The
    // process may end as soon as this returns: save before returning.
    virtual void on_end_session(native_window /*self*/, bool /*ending*/) {}

    // Painting. The colours of a static control (none: the defaults).
    virtual std::optional<control_colours> on_control_colour(native_window /*self*/, std::int32_t /*control_id*/) {
        return std::nullopt;
    }
    // The dialog's background brush (none: the default).
    virtual brush_handle on_dialog_colour(native_window /*self*/) { return brush_handle(); }
    // Erases the background; true when it painted everything itself.
    virtual bool on_erase_background(native_window /*self*/, painter& /*paint*/) { return false; }
    // The pointer is over a control of this window (0: over the window
    // itself): the cursor to show.
    virtual cursor_kind on_set_cursor(native_window /*self*/, std::int32_t /*control_id*/) {
        return cursor_kind::standard;
    }

    // An exception that a typed event let out, with its text.
    virtual void on_uncaught(native_window /*self*/, const std::string& /*what*/) noexcept {}
};

// What creating a window gave: the window, or the system's error.
struct created_window {
    native_window window;
    std::uint32_t error = 0;  // GetLastError right after the failed call
    std::string error_text;   // its text (GetLastErrorAsString)
};

enum class show_command {
    hide,              // SW_HIDE
    show,              // SW_SHOW: shows and activates
    show_no_activate,  // SW_SHOWNA
    show_normal,       // SW_SHOWNORMAL: restores a minimised window, activates
    restore,           // SW_RESTORE
    minimize,          // SW_MINIMIZE
};

enum class z_order {
    unchanged,
    top_most,      // into the band of top-most windows (HWND_TOPMOST)
    not_top_most,  // out of it, to the top of the others (HWND_NOTOPMOST)
    top,           // to the top of its band (HWND_TOP)
};

// A SetWindowPos: move and size to `bounds` (screen pixels for a window,
// client pixels of the parent for a control) when given, change the z-order,
// activate or not, show or not.
struct window_position {
    std::optional<rect> bounds;
    z_order order = z_order::unchanged;
    bool activate = false;
    bool show = false;
};

class dialog_service {
public:
    virtual ~dialog_service() = default;

    // ---- The process ----
    // The program's module (its resources); 0 when the system gives none.
    virtual std::uintptr_t program_module() = 0;
    // Per-monitor DPI awareness, version 2. False when the system refuses
    // (also when the manifest already set it).
    virtual bool make_process_per_monitor_dpi_aware() = 0;
    // The progress bar's window class, needed before a dialog that holds one.
    virtual bool register_progress_bar_class() = 0;

    // ---- Making and ending dialogs ----
    // A modeless dialog from dialog resource `resource`, without owner,
    // hidden unless its template says otherwise. The handler's on_init runs
    // before this returns.
    virtual created_window create_dialog(std::uint32_t resource, window_handler& handler) = 0;
    virtual bool destroy_window(native_window window) = 0;
    // EndDialog: a modeless dialog is hidden and stays.
    virtual bool end_dialog(native_window window, std::intptr_t result) = 0;
    // The system still knows the window.
    virtual bool is_window(native_window window) = 0;
    // The handler of a window made here (what its user data holds), else null.
    virtual window_handler* handler_of(native_window window) = 0;

    // ---- Window state ----
    virtual bool show_window(native_window window, show_command command) = 0;  // ShowWindow
    virtual bool is_visible(native_window window) = 0;                          // IsWindowVisible
    virtual bool is_minimized(native_window window) = 0;                        // IsIconic
    virtual bool set_foreground(native_window window) = 0;                      // SetForegroundWindow
    virtual bool set_active(native_window window) = 0;                          // SetActiveWindow
    // The root owner of the window in front (GetAncestor(GA_ROOTOWNER) of
    // GetForegroundWindow); none when nothing is in front.
    virtual native_window foreground_root_owner() = 0;
    virtual bool set_window_position(native_window window, const window_position& position) = 0;  // SetWindowPos
    virtual rect window_rect(native_window window) = 0;  // GetWindowRect, screen pixels
    virtual rect client_rect(native_window window) = 0;  // GetClientRect: (0, 0, width, height)
    virtual std::uint32_t dpi_of(native_window window) = 0;  // GetDpiForWindow; 96 when unknown
    // The window size (as a rectangle around a client area at 0,0) that
    // holds a client area of this size, for the window's style, extended
    // style and the DPI (AdjustWindowRectExForDpi).
    virtual rect window_rect_for_client(native_window window, std::int32_t client_width,
                                        std::int32_t client_height, std::uint32_t dpi) = 0;
    // The work area of the monitor nearest the window; none when the
    // monitor is unknown.
    virtual std::optional<rect> monitor_work_area(native_window window) = 0;
    virtual rect primary_work_area() = 0;  // SystemParametersInfo(SPI_GETWORKAREA)
    // Adds WS_CLIPCHILDREN, so a child (the browser control) is not painted over.
    virtual bool add_clip_children_style(native_window window) = 0;
    // The window's large and small icons (WM_SETICON) from an icon resource.
    virtual bool set_window_icons(native_window window, std::uint32_t icon_resource) = 0;
    // Lets the registered messages "TaskbarCreated" and "TaskbarButtonCreated"
    // through the message filter (they come from the less privileged shell).
    virtual bool allow_taskbar_messages(native_window window) = 0;
    // The desktop window manager's dark title bar (attribute 20, else 19).
    virtual bool set_dark_title_bar(native_window window, bool dark) = 0;
    // Repaints the whole window: frame, background and children (RedrawWindow).
    virtual bool redraw(native_window window) = 0;
    // Marks the client area for painting, background included (InvalidateRect).
    virtual bool invalidate(native_window window) = 0;
    // A close message, handled before this returns (SendMessage WM_CLOSE).
    virtual bool send_close(native_window window) = 0;

    // ---- Controls of a dialog, by id ----
    virtual bool set_control_text(native_window dialog, std::int32_t id, const std::string& text) = 0;
    virtual std::string control_text(native_window dialog, std::int32_t id) = 0;
    virtual bool check_button(native_window dialog, std::int32_t id, bool checked) = 0;  // CheckDlgButton
    virtual bool is_button_checked(native_window dialog, std::int32_t id) = 0;           // IsDlgButtonChecked
    // Checks `checked` and clears the other radio buttons from `first` to `last`.
    virtual bool check_radio_button(native_window dialog, std::int32_t first, std::int32_t last,
                                    std::int32_t checked) = 0;
    virtual bool enable_control(native_window dialog, std::int32_t id, bool enabled) = 0;
    virtual bool is_control_enabled(native_window dialog, std::int32_t id) = 0;
    virtual bool show_control(native_window dialog, std::int32_t id, bool shown) = 0;
    virtual bool is_control_visible(native_window dialog, std::int32_t id) = 0;
    // Places a control in its dialog's client pixels (no z-order change, no activation).
    virtual bool set_control_bounds(native_window dialog, std::int32_t id, const rect& bounds) = 0;
    virtual rect control_bounds(native_window dialog, std::int32_t id) = 0;
    virtual bool set_control_font(native_window dialog, std::int32_t id, font_handle font) = 0;  // WM_SETFONT
    virtual bool set_control_icon(native_window dialog, std::int32_t id, icon_handle icon) = 0;  // STM_SETICON
    // A marquee progress bar's animation (PBM_SETMARQUEE).
    virtual bool set_marquee(native_window dialog, std::int32_t id, bool running) = 0;
    // The dialog's default button id (DM_SETDEFID), which Enter presses.
    virtual bool set_default_id(native_window dialog, std::int32_t id) = 0;
    // A push button drawn as the default one or as an ordinary one (BM_SETSTYLE).
    virtual bool set_default_button_style(native_window dialog, std::int32_t id, bool is_default) = 0;
    // The id of the control of this dialog that has the keyboard focus; 0 when
    // the focus is elsewhere.
    virtual std::int32_t focused_control(native_window dialog) = 0;
    virtual bool focus_control(native_window dialog, std::int32_t id) = 0;
    // The keyboard focus to a window itself (for a child the window hosts).
    virtual bool focus_window(native_window window) = 0;

    // ---- Drawing objects ----
    virtual brush_handle create_solid_brush(colour colour) = 0;
    virtual void delete_brush(brush_handle brush) = 0;
    // A font of `points` at `dpi`: height -(points x dpi / 72), normal weight,
    // default character set, ClearType quality.
    virtual font_handle create_font(const std::string& face, std::int32_t points, std::uint32_t dpi,
                                    bool underline) = 0;
    virtual void delete_font(font_handle font) = 0;
    // An icon resource of the program at `size` x `size` pixels.
    virtual icon_handle load_icon(std::uint32_t resource, std::int32_t size) = 0;
    // The system's error icon at `size` x `size` pixels.
    virtual icon_handle load_error_icon(std::int32_t size) = 0;
    virtual void destroy_icon(icon_handle icon) = 0;
};

inline dialog_service& current_dialogs() { return service_slot<dialog_service>::current(); }

// How a window procedure answers one message: whether a typed event took it
// and the value to return.
struct delivery {
    bool handled = false;
    std::intptr_t result = 0;
};

// The registered and per-window numbers a window's messages are read with.
struct message_meanings {
    std::uint32_t taskbar_created = 0;
    std::uint32_t taskbar_button_created = 0;
    std::uint32_t tray_callback = 0;  // 0: the window has no notification-area icon
};

// Hands one message to a handler as its typed event: what every back end's
// window procedure does for the messages that need no device context
// (colour, erase-background and cursor messages are the back end's own).
// Catches what the handler lets out and passes it to on_uncaught.
delivery deliver_message(window_handler& handler, native_window self, const window_message& message,
                         const message_meanings& meanings);

}  // namespace platform
}  // namespace wl
