#pragma once
// The time zone's key name for tests (empty reads as a name that cannot be
// read).
//
//     wl::tests::installed<wl::tests::fake_time_zone> zone(u"W. Europe Standard Time");

#include <mutex>

#include "platform/time_zone.h"

namespace wl {
namespace tests {

class fake_time_zone : public platform::time_zone_service {
public:
    using service = platform::time_zone_service;

    explicit fake_time_zone(wide_string name = wide_string()) : name_(std::move(name)) {}

    wide_string key_name() override {
        std::lock_guard<std::mutex> guard(lock_);
        return name_;
    }

    // Driver.
    void set_key_name(const wide_string& name) {
        std::lock_guard<std::mutex> guard(lock_);
        name_ = name;
    }

private:
    std::mutex lock_;
    wide_string name_;
};

}  // namespace tests
}  // namespace wl
