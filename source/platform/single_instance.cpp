#include "platform/single_instance.h"

#include <cstring>

namespace wl {
namespace platform {

single_instance_service& system_single_instance();

template <>
single_instance_service& service_slot<single_instance_service>::system() {
    return system_single_instance();
}

std::string mailbox_text(const char* bytes, std::size_t count) {
    const void* end = std::memchr(bytes, 0, count);
    const std::size_t length = end ? static_cast<std::size_t>(static_cast<const char*>(end) - bytes) : count;
    return std::string(bytes, length);
}

}  // namespace platform
}  // namespace wl
