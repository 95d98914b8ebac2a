// Linux has no DDE: a client starts, and no server ever answers it.

#include "platform/dde.h"

namespace wl {
namespace platform {
namespace {

class serverless_client : public dde_client {
public:
    std::unique_ptr<dde_conversation> connect(const std::string&, const std::string&) override { return nullptr; }
};

class absent_dde : public dde_service {
public:
    std::unique_ptr<dde_client> start_client(std::uint32_t& error) override {
        error = 0;
        return std::make_unique<serverless_client>();
    }
};

}  // namespace

template <>
dde_service& service_slot<dde_service>::system() {
    static absent_dde instance;
    return instance;
}

}  // namespace platform
}  // namespace wl
