#pragma once
// The notification area: an icon of a window (added, changed, hidden,
// shown, removed, with its tip, picture and balloons); the popup menu shown
// at the pointer, whose chosen item arrives as a command message at its
// owner; and the progress on a window's taskbar button.
//
// On Windows: Shell_NotifyIcon (NIM_ADD, NIM_MODIFY, NIM_DELETE,
// NIM_SETVERSION) with a full NOTIFYICONDATA, CreatePopupMenu/AppendMenu/
// TrackPopupMenuEx, GetCursorPos, and ITaskbarList3 (which needs COM on the
// calling thread). On Linux the headless stand-in keeps the icon, its
// balloons, the last menu and the progress, and prints each change a user
// would see.
//
// Everything here belongs to the UI thread.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/dialogs.h"
#include "platform/native_window.h"
#include "platform/service_slot.h"
#include "platform/wide_text.h"

namespace wl {
namespace platform {

// An icon is named by its window and the window's id for it.
struct notification_icon {
    native_window window;
    std::uint32_t id = 0;
};

// The picture of an icon: an icon resource of the program (loaded at the
// notification area's size for the call and released after it), or an icon
// handle that the caller keeps.
struct icon_picture {
    std::uint32_t resource = 0;
    icon_handle handle;

    static icon_picture from_resource(std::uint32_t id) {
        icon_picture picture;
        picture.resource = id;
        return picture;
    }
};

enum class balloon_icon { none, info, warning, error, user };

// A balloon notice. The text is cut to 255 UTF-16 units and the title to
// 63 (never inside a character).
struct balloon {
    std::string title;
    std::string text;
    balloon_icon icon = balloon_icon::user;  // user: the record's picture
    bool no_sound = true;                    // NIIF_NOSOUND
};

// The fields of one Shell_NotifyIcon record; each one set is passed with its
// flag, the others are left as they are.
struct icon_change {
    std::optional<std::uint32_t> callback_message;  // NIF_MESSAGE
    std::optional<icon_picture> picture;            // NIF_ICON
    std::optional<std::string> tip;                 // NIF_TIP: cut to 127 UTF-16 units
    std::optional<bool> hidden;                     // NIF_STATE with NIS_HIDDEN
    std::optional<balloon> notice;                  // NIF_INFO
};

// One item of a popup menu: a command (with its text, id, check mark and
// greyed state), a separator, or a submenu with its own items. A command
// with id 0 chooses nothing (a label).
struct menu_item {
    enum class kind { command, separator, submenu };
    kind type = kind::command;
    std::string text;
    std::uint16_t id = 0;
    bool checked = false;
    bool greyed = false;
    std::vector<menu_item> items;

    static menu_item command(std::string text, std::uint16_t id, bool greyed = false, bool checked = false);
    static menu_item separator();
    static menu_item submenu(std::string text, std::vector<menu_item> items, bool greyed = false);
};
using menu = std::vector<menu_item>;

// The states of a taskbar button's progress (TBPF_*).
enum class progress_state { none, indeterminate, normal, error, paused };

// The progress of taskbar buttons, through one ITaskbarList3 object.
// Releasing it (its destructor) releases the object.
class taskbar_progress {
public:
    virtual ~taskbar_progress() = default;
    virtual bool set_state(native_window window, progress_state state) = 0;
    virtual bool set_value(native_window window, std::uint64_t done, std::uint64_t total) = 0;
};

class notification_area_service {
public:
    virtual ~notification_area_service() = default;

    // NIM_ADD. Refused while the icon exists.
    virtual bool add_icon(const notification_icon& icon, const icon_change& change) = 0;
    // NIM_MODIFY. Refused when the icon does not exist.
    virtual bool modify_icon(const notification_icon& icon, const icon_change& change) = 0;
    // NIM_DELETE.
    virtual bool delete_icon(const notification_icon& icon) = 0;
    // NIM_SETVERSION (4: NOTIFYICON_VERSION_4, which changes what the
    // callback message's parameters hold, see tray_event).
    virtual bool set_icon_version(const notification_icon& icon, std::uint32_t version) = 0;

    // The pointer's position on the screen (GetCursorPos).
    virtual point pointer_position() = 0;
    // Shows the menu at `at` with right-button tracking, owned by `owner`
    // (which should be brought to the foreground first), and returns when it
    // closes; the chosen item, if any, arrives as a command message at
    // `owner`. False when the menu could not be made or shown.
    virtual bool show_popup_menu(native_window owner, const menu& items, point at) = 0;

    // The taskbar-list object (in-process, initialised); none when the
    // system cannot make it (no taskbar). Windows enters the calling thread
    // into a single-threaded COM apartment for the thread's life: call it
    // only on a thread that pumps messages (the UI thread).
    virtual std::unique_ptr<taskbar_progress> create_taskbar_progress() = 0;
};

inline notification_area_service& current_notification_area() {
    return service_slot<notification_area_service>::current();
}

// Field limits of the notification-icon record, in UTF-16 units without the
// terminating NUL.
constexpr std::size_t tip_limit = 127;
constexpr std::size_t balloon_text_limit = 255;
constexpr std::size_t balloon_title_limit = 63;

// The text in UTF-16, cut to at most `units` units and never between the two
// halves of a surrogate pair.
wide_string cut_utf16(const std::string& text, std::size_t units);

}  // namespace platform
}  // namespace wl
