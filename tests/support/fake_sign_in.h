#pragma once
// A sign-in service for tests: confirms the keys held without the web
// service (the account key "account-key-1"), or fails as an offline check
// does while `confirms` is false.
//
//     auto sign_in = std::make_shared<wl::tests::fake_sign_in>();
//     settings->set_sign_in_service(sign_in);

#include <atomic>
#include <string>

#include "WLCore/config.h"

namespace wl {
namespace tests {

class fake_sign_in : public config::sign_in_service {
public:
    std::atomic<bool> confirms{true};

    result activate_enterprise(const std::string&) override { return answer(); }
    result activate_silent() override { return answer(); }

private:
    result answer() {
        result reply;
        if (confirms) {
            reply.kind = outcome::signed_in;
            reply.account_key = "account-key-1";
        } else {
            reply.kind = outcome::failed;
            reply.message = "offline";
        }
        return reply;
    }
};

}  // namespace tests
}  // namespace wl
