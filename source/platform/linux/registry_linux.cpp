#include "platform/registry.h"

namespace wl {
namespace platform {
namespace {

// Linux keeps no registry: every key is absent, so the client counts as
// installed for the current user.
class linux_registry : public registry_service {
public:
    registry_text read_text(registry_hive, registry_view, const wide_string&, const wide_string&,
                            std::size_t) override {
        return registry_text{};
    }
};

}  // namespace

template <>
registry_service& service_slot<registry_service>::system() {
    static linux_registry instance;
    return instance;
}

}  // namespace platform
}  // namespace wl
