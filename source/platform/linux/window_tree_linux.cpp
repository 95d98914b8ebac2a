// Linux has no address-bar control of another program to send messages to:
// no window is ever in front for the address-bar reader.

#include "platform/window_tree.h"

namespace wl {
namespace platform {
namespace {

class absent_window_tree : public window_tree_service {
public:
    window_id foreground_window() override { return 0; }
    window_id first_child(window_id) override { return 0; }
    window_id next_sibling(window_id) override { return 0; }
    window_class_name class_name(window_id, std::size_t) override { return window_class_name(); }
    std::int64_t text_length(window_id) override { return 0; }
    window_text text(window_id, std::size_t) override { return window_text(); }
    bool set_text(window_id, const std::string&) override { return false; }
    bool press_enter(window_id) override { return false; }
    bool answers(window_id) override { return true; }
    bool runs_above_us(window_id) override { return false; }
};

}  // namespace

template <>
window_tree_service& service_slot<window_tree_service>::system() {
    static absent_window_tree instance;
    return instance;
}

}  // namespace platform
}  // namespace wl
