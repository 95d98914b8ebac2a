#pragma once
// Where the program finds each platform service. Every service is an
// interface; the program reads the one installed in its slot, or the
// system's own when nothing is installed. Tests install fakes through
// wl::tests::installed<Fake> (tests/support/installed.h); the program
// itself may install a stand-in of its own at start.

#include <atomic>

namespace wl {
namespace platform {

template <class Service>
class service_slot {
public:
    // The installed service, else the system's.
    static Service& current() {
        Service* replacement = installed().load(std::memory_order_acquire);
        return replacement ? *replacement : system();
    }

    // Installs a replacement (nullptr restores the system's) and gives the
    // one it replaces. The replacement must outlive its installation.
    static Service* install(Service* replacement) {
        return installed().exchange(replacement, std::memory_order_acq_rel);
    }

    // The system's own service, defined once per service beside its interface.
    static Service& system();

private:
    static std::atomic<Service*>& installed() {
        static std::atomic<Service*> slot{nullptr};
        return slot;
    }
};

}  // namespace platform
}  // namespace wl
