#pragma once
// Random bytes from the system's nondeterministic source, for names that
// must never repeat (activity files). Tests install a fake
// (tests/support/fakes/fake_random.h) to give known bytes.

#include <cstddef>
#include <cstdint>

#include "platform/service_slot.h"

namespace wl {
namespace platform {

class random_service {
public:
    virtual ~random_service() = default;
    // Fills `count` bytes, every one from the source.
    virtual void fill(std::uint8_t* bytes, std::size_t count) = 0;
};

inline random_service& current_random() { return service_slot<random_service>::current(); }

}  // namespace platform
}  // namespace wl
