#include "tracking/uuid.h"

#include "platform/random.h"

namespace wl {

uuid_bytes random_uuid_bytes() {
    // Every bit comes from the nondeterministic source itself: a generator
    // seeded with one 32-bit value would give only 2^32 distinct names.
    uuid_bytes bytes{};
    platform::current_random().fill(bytes.data(), bytes.size());
    return bytes;
}

std::string format_uuid_v4(uuid_bytes bytes) {
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x4F) | 0x40);
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0xBF) | 0x80);
    static const char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(36);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 0x0F];
        if (i == 3 || i == 5 || i == 7 || i == 9) text += '-';
    }
    return text;
}

std::string random_uuid_v4() { return format_uuid_v4(random_uuid_bytes()); }

}  // namespace wl
