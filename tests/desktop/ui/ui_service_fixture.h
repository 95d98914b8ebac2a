#pragma once
// A UI-logic test against the local mock of the web service: the web host
// and the connectivity probe point at the mock, whose certificate authority
// is the only one trusted; held replies are let go and the background work
// finished at the end.
//
//     class ServiceTest : public wl::tests::ui_service_test {};

#include <chrono>
#include <string>
#include <thread>

#include "network/client_events.h"
#include "network/request.h"
#include "support/mock_service.h"
#include "support/recording_shell.h"
#include "support/ui_logic_fixture.h"

namespace wl {
namespace tests {

// Waits (at most 20 s of real time) for what another thread brings about.
template <typename Condition>
bool eventually(Condition condition) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < limit) {
        if (condition()) return true;
        std::this_thread::yield();
    }
    return condition();
}

class ui_service_test : public ui_logic_test<recording_shell> {
public:
    ui_service_test() {
        mock().reset();
        settings().set_url(mock().host());
        network::tests::set_certificate_authority_file(mock().ca_file());
        network::tests::set_connectivity_probe_address("http://" + mock().plain_host() + "/");
        client_events::tests::discard_pending();
    }
    ~ui_service_test() override {
        mock().release();
        shell.finish_background_work(std::chrono::seconds(30));
        network::tests::set_certificate_authority_file(std::string());
        network::tests::set_connectivity_probe_address(std::string());
    }
    static mock_service& mock() { return mock_service::instance(); }
};

}  // namespace tests
}  // namespace wl
