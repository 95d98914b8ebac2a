#pragma once
// A running focus session, as the user's shared state starts one, that
// blocks the given sites; its manager is FocusManager::instance() while it
// lives. The clock must be set before it starts.
//
//     installed<fake_clock> clock(start_ticks);
//     focus_session session({"blocked.example"});

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "WLCore/wl_time.h"
#include "tracking/focus_manager.h"

namespace wl {
namespace tests {

class focus_session {
public:
    explicit focus_session(const std::vector<std::string>& sites) {
        FocusManager::set_test_instance(&manager);
        FocusManager::UserGlobalState shared;
        shared.state_type = FocusManager::state_running;
        shared.start_time_epoch = whole_seconds(current_time());
        shared.expiration = whole_seconds(current_time()) + 1500;
        manager.respondToUGS(shared);  // without block_apps_sites: no service call
        manager.set_block_list(sites);
    }
    ~focus_session() { FocusManager::set_test_instance(nullptr); }
    focus_session(const focus_session&) = delete;
    focus_session& operator=(const focus_session&) = delete;

    // The block page the manager sends a blocked address to.
    std::string block_page_for(const std::string& url) {
        std::string page;
        EXPECT_TRUE(manager.shouldBlockURL(url, page)) << url;
        return page;
    }

    FocusManager manager;
};

}  // namespace tests
}  // namespace wl
