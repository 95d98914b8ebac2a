#pragma once
// Installs a fake platform service for one scope: while an installed<Fake>
// lives, the program reads Fake through the service's slot; at its end the
// service that was there before comes back. A fake names the interface it
// stands in for as `using service = ...;` and offers its driver operations
// (set the clock, queue a window, read back what was typed) beside it.

#include <utility>

#include "platform/service_slot.h"

namespace wl {
namespace tests {

template <class Fake>
class installed : public Fake {
public:
    using service = typename Fake::service;

    template <class... Arguments>
    explicit installed(Arguments&&... arguments) : Fake(std::forward<Arguments>(arguments)...) {
        previous_ = platform::service_slot<service>::install(static_cast<service*>(this));
    }
    ~installed() override { platform::service_slot<service>::install(previous_); }

    installed(const installed&) = delete;
    installed& operator=(const installed&) = delete;

private:
    service* previous_ = nullptr;
};

}  // namespace tests
}  // namespace wl
