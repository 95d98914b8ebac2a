#pragma once
// A clean mock service, a settings object of the test's own pointing at it,
// the debug log in a temporary data folder, and the request layer trusting
// the mock's throw-away CA (peer and host verification stay on).

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "WLCore/config.h"
#include "WLCore/debug_log.h"
#include "network/request.h"
#include "support/data_folder_guard.h"
#include "support/mock_service.h"

namespace wl {
namespace tests {

// The request layer's limits for one scope (tests shorten the time-outs and
// sizes); the ones before come back at its end.
class scoped_request_limits {
public:
    explicit scoped_request_limits(const network::request_limits& limits)
        : saved_(network::current_request_limits()) {
        network::set_request_limits(limits);
    }
    ~scoped_request_limits() { network::set_request_limits(saved_); }
    scoped_request_limits(const scoped_request_limits&) = delete;
    scoped_request_limits& operator=(const scoped_request_limits&) = delete;

private:
    network::request_limits saved_;
};

class network_test : public mock_service_test {
protected:
    void SetUp() override {
        mock_service_test::SetUp();
        config::set_test_instance(settings.get());
        settings->set_debug_log_level(0x2);
        settings->set_url(mock().host());
        settings->set_api_url(std::string());
        settings->set_account_key("account-key-1");
        settings->set_data_key("data-key-1");
        settings->set_computer_name("DESKTOP-7");
        settings->set_os_username("pat");
        settings->set_brand("Acme");
        settings->set_make("x64-based PC");
        settings->set_model("Model 9");
        settings->set_platform_version("10.0.19045");
        network::tests::set_certificate_authority_file(mock().ca_file());
        // A probe that succeeds: the mock's plain port.
        network::tests::set_connectivity_probe_address("http://" + mock().plain_host() + "/");
    }

    void TearDown() override {
        network::tests::set_certificate_authority_file(std::string());
        network::tests::set_connectivity_probe_address(std::string());
        config::set_test_instance(nullptr);
    }

    // Sets the level the log applies (the settings object's).
    void log_level(std::uint32_t level) { settings->set_debug_log_level(static_cast<std::int32_t>(level)); }
    static std::string log_text() { return scoped_debug_log::contents(); }
    static bool logged(const std::string& part) { return log_text().find(part) != std::string::npos; }

    // A host on loopback where nothing listens.
    static std::string closed_host() { return "localhost:1"; }

    data_folder_guard folder;
    scoped_debug_log log{0x2};
    std::unique_ptr<config> settings = config::create_for_test();
};

}  // namespace tests
}  // namespace wl
