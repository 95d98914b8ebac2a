// The block page of an application that the running focus session blocks:
// opened once per record start, with the application's name in lower case,
// and the application is recorded all the same. The page goes through the
// UI's ux_open_url, straight from the scanning thread.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "network/web_addresses.h"
#include "platform/clock.h"
#include "support/fakes/fake_clock.h"
#include "support/fakes/fake_foreground_window.h"
#include "support/fakes/fake_idle.h"
#include "support/installed.h"
#include "support/network_fixture.h"
#include "support/recording_ui.h"
#include "tracking/activities_manager.h"
#include "tracking/focus_manager.h"
#include "tracking/scanner.h"

namespace wl {
namespace tests {
namespace {

constexpr std::int64_t second = 10000000;

class ScannerBlockPageTest : public network_test {
protected:
    void SetUp() override {
        network_test::SetUp();
        FocusManager::set_test_instance(&focus);
        // A session that blocks the application "game".
        mock().script("POST", "/api/block_list",
                      mock_reply::json({{"blocking_enabled", true},
                                        {"block_apps", true},
                                        {"block_list", {"game", "news.site"}},
                                        {"extended_domain_list", nlohmann::json::array()}}));
        WLCore::Network::API::UserGlobalState state;
        state.state_type = 2;
        state.start_time_epoch = clock.wall_ticks() / second;
        state.expiration = clock.wall_ticks() / second + 1500;
        state.block_apps_sites = true;
        focus.respondToUGS(state);
        focus.wait_for(FocusManager::operation::refresh);
        ASSERT_TRUE(focus.shouldBlockApp("game"));
        ui = std::make_unique<installed_ui<recording_ui>>();
        scanning = std::make_unique<scanner>(manager);
    }
    void TearDown() override {
        scanning.reset();
        ui.reset();
        focus.wait_for(FocusManager::operation::refresh);
        FocusManager::set_test_instance(nullptr);
        network_test::TearDown();
    }

    void scan_window(std::uint32_t pid, const std::string& process, const std::string& title) {
        clock.advance_seconds(1);
        front.clear_samples();
        front.push_sample({pid, process, "C:/Games/" + process, title, "1.2.3.4"});
        scanning->scan();
    }

    // Later than the settings' defaults, which the real clock set.
    installed<fake_clock> clock{platform::system_wall_ticks() + 60 * second};
    installed<fake_idle> idle;
    installed<fake_foreground_window> front;
    FocusManager focus;
    std::shared_ptr<activities_manager> manager = std::make_shared<activities_manager>();
    std::unique_ptr<installed_ui<recording_ui>> ui;
    std::unique_ptr<scanner> scanning;

    std::vector<std::string> opened() const { return ui->calls_named("ux_open_url"); }
};

TEST_F(ScannerBlockPageTest, ABlockedApplicationGetsItsPageOncePerRecordStartAndIsStillRecorded) {
    scan_window(7, "Game.exe", "Level 1");
    EXPECT_EQ(opened(), std::vector<std::string>{blocked_app_page_url("game")});
    EXPECT_EQ(scanning->state().record().application_name, "Game");

    scan_window(7, "Game.exe", "Level 1");  // the same record goes on
    EXPECT_EQ(opened().size(), 1u);

    scan_window(8, "notes.exe", "todo");  // not blocked
    EXPECT_EQ(opened().size(), 1u);
    scan_window(7, "Game.exe", "Level 2");
    EXPECT_EQ(opened().size(), 2u);
    EXPECT_EQ(manager->pending_rows(), 2u);  // the game's and the notes' records
}

TEST_F(ScannerBlockPageTest, AnApplicationWhoseNameIsEmptyGetsItsPageWhenItIsBlocked) {
    mock().script("POST", "/api/block_list",
                  mock_reply::json({{"blocking_enabled", true},
                                    {"block_apps", true},
                                    {"block_list", {""}},
                                    {"extended_domain_list", nlohmann::json::array()}}));
    focus.refreshBlockList();
    focus.wait_for(FocusManager::operation::refresh);
    ASSERT_TRUE(focus.shouldBlockApp(""));
    scan_window(9, ".exe", "untitled");  // the name without its ending is empty
    EXPECT_EQ(scanning->state().record().application_name, "");
    EXPECT_EQ(opened(), std::vector<std::string>{blocked_app_page_url("")});
}

}  // namespace
}  // namespace tests
}  // namespace wl
