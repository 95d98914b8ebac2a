#include "platform/random.h"

#include <mutex>
#include <random>

namespace wl {
namespace platform {
namespace {

// std::random_device reads the system's source on both platforms (the
// kernel's on Linux, the system's cryptographic generator with mingw-w64).
class system_random : public random_service {
public:
    void fill(std::uint8_t* bytes, std::size_t count) override {
        std::lock_guard<std::mutex> guard(lock_);
        for (std::size_t at = 0; at < count;) {
            const std::uint32_t value = static_cast<std::uint32_t>(source_());
            for (std::size_t i = 0; i < 4 && at < count; ++i, ++at) bytes[at] = static_cast<std::uint8_t>(value >> (8 * i));
        }
    }

private:
    std::mutex lock_;
    std::random_device source_;
};

}  // namespace

template <>
random_service& service_slot<random_service>::system() {
    static system_random instance;
    return instance;
}

}  // namespace platform
}  // namespace wl
