// Linux offers no accessibility tree of another program's window that the
// address readers could walk: there is never an accessible object, so the
// readers find no address and the extension server is the only source.

#include "platform/accessibility.h"

namespace wl {
namespace platform {
namespace {

class absent_accessibility : public accessibility_service {
public:
    result_code thread_started() override { return result_ok; }
    void thread_ended() override {}
    accessible_window foreground_object() override {
        accessible_window window;
        window.result = result_not_implemented;
        return window;
    }
};

}  // namespace

template <>
accessibility_service& service_slot<accessibility_service>::system() {
    static absent_accessibility instance;
    return instance;
}

}  // namespace platform
}  // namespace wl
