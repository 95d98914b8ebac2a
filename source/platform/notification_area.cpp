#include "platform/notification_area.h"

#include <utility>

#include "platform/unicode.h"

namespace wl {
namespace platform {

notification_area_service& system_notification_area();

template <>
notification_area_service& service_slot<notification_area_service>::system() {
    return system_notification_area();
}

menu_item menu_item::command(std::string text, std::uint16_t id, bool greyed, bool checked) {
    menu_item item;
    item.type = kind::command;
    item.text = std::move(text);
    item.id = id;
    item.greyed = greyed;
    item.checked = checked;
    return item;
}

menu_item menu_item::separator() {
    menu_item item;
    item.type = kind::separator;
    return item;
}

menu_item menu_item::submenu(std::string text, std::vector<menu_item> items, bool greyed) {
    menu_item item;
    item.type = kind::submenu;
    item.text = std::move(text);
    item.items = std::move(items);
    item.greyed = greyed;
    return item;
}

wide_string cut_utf16(const std::string& text, std::size_t units) {
    wide_string wide = unicode::utf8_to_utf16(text);
    if (wide.size() <= units) return wide;
    // A high surrogate at the end would lose its partner.
    if (units > 0 && wide[units - 1] >= 0xD800 && wide[units - 1] <= 0xDBFF) --units;
    wide.resize(units);
    return wide;
}

}  // namespace platform
}  // namespace wl
