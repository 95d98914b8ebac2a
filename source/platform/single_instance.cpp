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

std::string mapped_mailbox::take() {
    // One copy of the shared bytes, so the text is read from what was there
    // at one moment even while another process writes.
    char copy[size];
    std::memcpy(copy, view_, size);
    std::string text = mailbox_text(copy, size);
    if (!text.empty()) std::memset(view_, 0, size);
    return text;
}

bool mapped_mailbox::write(const std::string& text) {
    if (text.size() > max_text) return false;
    std::memcpy(view_, text.data(), text.size());
    view_[text.size()] = '\0';
    return true;
}

}  // namespace platform
}  // namespace wl
