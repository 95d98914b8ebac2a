#include "tracking/uuid.h"

#include <deque>
#include <mutex>
#include <random>

namespace wl {

uuid_bytes random_uuid_bytes() {
    // Every bit comes from the nondeterministic source itself: a generator
    // seeded with one 32-bit value would give only 2^32 distinct names.
    std::random_device source;
    uuid_bytes bytes{};
    for (std::size_t word = 0; word < 4; ++word) {
        std::uint32_t value = static_cast<std::uint32_t>(source());
        for (std::size_t i = 0; i < 4; ++i) bytes[word * 4 + i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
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

#ifdef WENDLOW_TEST_SEAMS
namespace {
std::mutex queued_lock;
std::deque<std::string> queued_uuids;
}  // namespace

void queue_uuids_for_test(const std::vector<std::string>& uuids) {
    std::lock_guard<std::mutex> lock(queued_lock);
    queued_uuids.insert(queued_uuids.end(), uuids.begin(), uuids.end());
}
#endif

std::string random_uuid_v4() {
#ifdef WENDLOW_TEST_SEAMS
    {
        std::lock_guard<std::mutex> lock(queued_lock);
        if (!queued_uuids.empty()) {
            std::string next = queued_uuids.front();
            queued_uuids.pop_front();
            return next;
        }
    }
#endif
    return format_uuid_v4(random_uuid_bytes());
}

}  // namespace wl
