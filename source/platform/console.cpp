#include "platform/console.h"

namespace wl {
namespace platform {
namespace {

class system_console_service : public console_service {
public:
    bool is_terminal() override { return system_stdout_is_terminal(); }
    void write_line(const std::string& text) override { system_write_stdout_line(text); }
};

}  // namespace

template <>
console_service& service_slot<console_service>::system() {
    static system_console_service instance;
    return instance;
}

}  // namespace platform
}  // namespace wl
