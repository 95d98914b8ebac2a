#include "tracking/block_list_view.h"

#include "tracking/focus_manager.h"

namespace wl {

// The program's view is the focus manager (its test instance when one is set).
template <>
block_list_view& platform::service_slot<block_list_view>::system() {
    return FocusManager::instance();
}

}  // namespace wl
