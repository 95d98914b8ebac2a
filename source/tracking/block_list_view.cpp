#include "tracking/block_list_view.h"

namespace wl {
namespace {

// Until the focus manager provides the view, no session ever blocks.
class no_focus_session : public block_list_view {
public:
    bool blocking_applies() override { return false; }
    std::vector<std::string> block_list() override { return {}; }
    void set_block_list(const std::vector<std::string>&) override {}
    void clear_block_lists() override {}
};

}  // namespace

template <>
block_list_view& platform::service_slot<block_list_view>::system() {
    static no_focus_session instance;
    return instance;
}

}  // namespace wl
