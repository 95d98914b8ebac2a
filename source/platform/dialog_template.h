#pragma once
// The program's dialog templates as data: the dialogs of
// resources/dialogs.rc (the same text the resource compiler builds into the
// Windows program) with the ids of resources/resource_ids.h, both carried in
// the library. The headless desktop makes its windows from them, so a
// stand-in dialog has the controls, texts and styles of the real one.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace wl {
namespace platform {

// Window styles the templates use (the system's values).
namespace window_style {
constexpr std::uint32_t popup = 0x80000000u;
constexpr std::uint32_t child = 0x40000000u;
constexpr std::uint32_t visible = 0x10000000u;
constexpr std::uint32_t disabled = 0x08000000u;
constexpr std::uint32_t clip_children = 0x02000000u;
constexpr std::uint32_t caption = 0x00C00000u;
constexpr std::uint32_t system_menu = 0x00080000u;
constexpr std::uint32_t group = 0x00020000u;
constexpr std::uint32_t tab_stop = 0x00010000u;
constexpr std::uint32_t minimize_box = 0x00020000u;
constexpr std::uint32_t dialog_center = 0x0800u;  // DS_CENTER
}  // namespace window_style

enum class control_kind {
    push_button,
    default_push_button,
    check_box,     // automatic: a click toggles it
    radio_button,  // automatic: a click checks it and clears the others of its group
    group_box,
    static_text,
    static_icon,
    edit,
    progress_bar,
    other,
};

struct control_template {
    control_kind kind = control_kind::other;
    std::string text;
    std::int32_t id = -1;
    std::string class_name;  // "Button", "Static", "Edit", "msctls_progress32"
    std::uint32_t style = 0;
    std::uint32_t extended_style = 0;
    // Position and size in dialog units.
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;

    bool visible() const { return (style & window_style::visible) != 0; }
    bool enabled() const { return (style & window_style::disabled) == 0; }
    bool tab_stop() const { return (style & window_style::tab_stop) != 0; }
    bool starts_group() const { return (style & window_style::group) != 0; }
};

struct dialog_template {
    std::int32_t id = 0;
    std::string name;  // the id's name in resource_ids.h
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;   // dialog units
    std::int32_t height = 0;  // dialog units
    std::uint32_t style = 0;
    std::uint32_t extended_style = 0;
    std::string caption;
    std::int32_t font_points = 0;
    std::string font_face;
    std::vector<control_template> controls;

    const control_template* control(std::int32_t control_id) const;
};

using define_table = std::map<std::string, std::int64_t>;

// The "#define NAME number" lines of a header.
define_table read_defines(const std::string& header);
// The DIALOGEX resources of a resource script; ids and styles by name from
// `defines` and the system's style names. Throws std::runtime_error naming
// the line of anything it does not know, so the script keeps to what the
// stand-in can show.
std::vector<dialog_template> read_dialog_templates(const std::string& script, const define_table& defines);

// The program's own dialogs, read once.
const std::vector<dialog_template>& program_dialog_templates();
const dialog_template* find_program_dialog(std::uint32_t id);
// The program's own resource ids (resource_ids.h).
const define_table& program_resource_ids();

}  // namespace platform
}  // namespace wl
