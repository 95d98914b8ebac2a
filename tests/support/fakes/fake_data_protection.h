#pragma once
// Data protection for tests: a reversible, visibly marked form (never the
// plain value), and a switch that makes protecting fail as the system can.
//
//     wl::tests::installed<wl::tests::fake_data_protection> protection;
//     protection.set_failing(true);

#include <atomic>
#include <optional>
#include <string>

#include "platform/data_protection.h"

namespace wl {
namespace tests {

class fake_data_protection : public platform::data_protection_service {
public:
    using service = platform::data_protection_service;

    std::string protect(const std::string& /*key_folder*/, const std::string& plain) override {
        protect_calls_.fetch_add(1);
        if (failing_.load()) throw platform::data_protection_error("data protection: refused by the test");
        return marker() + plain;
    }
    std::optional<std::string> unprotect(const std::string& /*key_folder*/,
                                         const std::string& protected_value) noexcept override {
        if (protected_value.compare(0, marker().size(), marker()) != 0) return std::nullopt;
        return protected_value.substr(marker().size());
    }

    // Driver: whether protect throws from now on, and how often it was asked.
    void set_failing(bool failing) { failing_.store(failing); }
    int protect_calls() const { return protect_calls_.load(); }

private:
    static const std::string& marker() {
        static const std::string text = "fake-protected:";
        return text;
    }

    std::atomic<bool> failing_{false};
    std::atomic<int> protect_calls_{0};
};

}  // namespace tests
}  // namespace wl
