// The focus manager against the mock: local session changes at once, the
// service's answers applied by the background tasks (waited on through their
// slots, never on time), the matching rules of the two blocking questions,
// the timing, and readers racing the UI's changes.

#include "tracking/focus_manager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "WLCore/text.h"
#include "network/web_addresses.h"
#include "tracking/block_lists.h"
#include "tracking/grabber.h"
#include "support/fakes/fake_clock.h"
#include "support/installed.h"
#include "support/network_fixture.h"

namespace wl {
namespace tests {
namespace {

using nlohmann::json;
using WLCore::Network::API::UserGlobalState;
using operation = FocusManager::operation;

constexpr std::int64_t now_seconds = 1709251200;  // 2024-03-01 00:00:00 UTC
constexpr std::int64_t second = 10000000;

UserGlobalState running_state(std::int32_t type, bool block_apps_sites, std::int64_t start = now_seconds,
                              std::int64_t end = now_seconds + 1500) {
    UserGlobalState u;
    u.state_type = type;
    u.start_time_epoch = start;
    u.expiration = end;
    u.block_apps_sites = block_apps_sites;
    return u;
}

json lists_reply(const std::vector<std::string>& block_list, const std::vector<std::string>& extended = {},
                 bool block_apps = true, bool blocking_enabled = true) {
    return {{"blocking_enabled", blocking_enabled},
            {"block_apps", block_apps},
            {"block_list", block_list},
            {"extended_domain_list", extended}};
}

class FocusManagerTest : public network_test {
protected:
    void SetUp() override {
        network_test::SetUp();
        FocusManager::set_test_instance(&manager);
    }
    void TearDown() override {
        wait_all();
        FocusManager::set_test_instance(nullptr);
        network_test::TearDown();
    }

    void wait_all() {
        manager.wait_for(operation::start);
        manager.wait_for(operation::stop);
        manager.wait_for(operation::refresh);
    }

    // A running session of `type` whose lists came from the service.
    void session_with(const std::vector<std::string>& block_list, const std::vector<std::string>& extended = {},
                      bool block_apps = true, std::int32_t type = 2) {
        mock().script("POST", "/api/block_list", mock_reply::json(lists_reply(block_list, extended, block_apps)));
        manager.respondToUGS(running_state(type, true));
        manager.wait_for(operation::refresh);
        ASSERT_EQ(block_list, manager.blockList());
    }

    std::vector<mock_request> block_list_requests() { return mock().requests("POST", "/api/block_list"); }

    installed<fake_clock> clock{now_seconds * second};
    FocusManager manager;
};

TEST_F(FocusManagerTest, BlockListMatchingTable) {
    const struct {
        const char* name;
        std::vector<std::string> block_list;
        std::vector<std::string> extended;
        std::string url;
        bool blocked;
    } cases[] = {
        {"host E", {"news.site"}, {}, "https://news.site/today", true},
        {"host www.E", {"news.site"}, {}, "https://www.news.site/", true},
        {"entry www.E blocks host E", {"www.news.site"}, {}, "https://news.site/", true},
        {"entry www.E blocks host www.E", {"www.news.site"}, {}, "https://www.news.site/", true},
        {"sub.E is not E", {"news.site"}, {}, "https://sub.news.site/", false},
        {"E inside a longer host", {"news.site"}, {}, "https://fakenews.site/", false},
        {"address in upper case", {"news.site"}, {}, "HTTPS://NEWS.SITE/Today", true},
        {"entry in upper case never matches a host", {"News.Site"}, {}, "https://News.Site/", false},
        {"no scheme", {"news.site"}, {}, "news.site/a/b", true},
        {"file address", {"c:"}, {}, "file:///C:/notes.txt", true},
        {"a later entry matches", {"other.site", "news.site"}, {}, "https://news.site/", true},
        {"empty lists", {}, {}, "https://news.site/", false},
        {"own domain in the host", {"wendlow.com", "www.wendlow.com"}, {}, "https://www.wendlow.com/focus/url/x", false},
        {"own domain in the query", {"news.site"}, {}, "https://news.site/?from=WENDLOW.COM", false},
        {"new-tab page //newtab", {"newtab"}, {}, "chrome://newtab/", false},
        {"new-tab page :newtab", {"about:newtab"}, {"about:newtab"}, "about:newtab", false},
        {"extended entry names the key", {"mail.site/inbox"}, {"mail.site/inbox"}, "https://mail.site/inbox/3", true},
        {"extended entry absent: judged by host", {"mail.site/inbox"}, {"mail.site/inbox"}, "https://mail.site/sent",
         false},
        {"A then B inside A: judged by B", {"video.site"}, {"video.site/watch", "video.site"},
         "https://video.site/watch?v=1", true},
        {"last matching extended entry wins", {"video.site"}, {"video.site", "video.site/watch"},
         "https://video.site/watch?v=1", false},
        {"extended entry in upper case found in the address as read", {"DOCS.SITE/Private"}, {"DOCS.SITE/Private"},
         "https://DOCS.SITE/Private/1", true},
        {"upper-case extended entry absent from the address", {"DOCS.SITE/Private"}, {"DOCS.SITE/Private"},
         "https://docs.site/private/1", false},
        {"entry unlisted is ignored", {"unlisted"}, {"unlisted"}, "https://x.site/unlisted", false},
        {"extended entry with the host's key", {"x.site"}, {"unlisted"}, "https://x.site/unlisted", true},
    };
    for (const auto& one : cases) {
        session_with(one.block_list, one.extended);
        std::string redirect = "previous";
        EXPECT_EQ(one.blocked, manager.shouldBlockURL(one.url, redirect)) << one.name;
        EXPECT_EQ(one.blocked ? blocked_site_page_url(one.url) : std::string(), redirect) << one.name;
    }
}

TEST_F(FocusManagerTest, RedirectIsTheBlockPageOfTheAddressAsRead) {
    session_with({"news.site"});
    std::string redirect;
    ASSERT_TRUE(manager.shouldBlockURL("https://News.site/a b", redirect));
    EXPECT_EQ("https://" + mock().host() + "/focus/url/https%3A%2F%2FNews.site%2Fa%20b", redirect);
}

TEST_F(FocusManagerTest, MatchIsLoggedWithTheKeyAndTheActiveDomain) {
    log_level(0x200);
    session_with({"news.site"});
    std::string redirect;
    ASSERT_TRUE(manager.shouldBlockURL("https://WWW.news.site/a", redirect));
    EXPECT_TRUE(logged(":512:[FocusManager::shouldBlockURL] block list size = 1\n"));
    EXPECT_TRUE(logged(":512:[FocusManager::shouldBlockURL] searching block list for url = www.news.site\n"));
    EXPECT_TRUE(logged(":512:[FocusManager::shouldBlockURL] found match = news.site\n"));
    EXPECT_TRUE(logged(":512:[FocusManager::shouldBlockURL] found match = www.news.site\n"));
    EXPECT_TRUE(logged(":512:[FocusManager::shouldBlockURL] active_domain is: https://WWW.news.site\n"));
    EXPECT_TRUE(logged(":512:[FocusManager::shouldBlockURL] redirect_url: " + redirect + "\n"));
}

TEST_F(FocusManagerTest, OutsideASessionNothingIsBlockedAndRedirectIsKept) {
    mock().script("POST", "/api/block_list", mock_reply::json(lists_reply({"news.site", "game"})));
    manager.refreshBlockList();
    manager.wait_for(operation::refresh);
    ASSERT_EQ((std::vector<std::string>{"news.site", "game"}), manager.blockList());
    std::string redirect = "kept";
    EXPECT_FALSE(manager.shouldBlockURL("https://news.site/", redirect));
    EXPECT_EQ("kept", redirect);
    EXPECT_FALSE(manager.shouldBlockApp("game"));
}

TEST_F(FocusManagerTest, StateOneBlocksLikeStateTwo) {
    session_with({"news.site", "game"}, {}, true, 1);
    EXPECT_TRUE(manager.isStateTypeOne());
    std::string redirect;
    EXPECT_TRUE(manager.shouldBlockURL("https://news.site/", redirect));
    EXPECT_TRUE(manager.shouldBlockApp("game"));
}

TEST_F(FocusManagerTest, ApplicationsAreBlockedByExactNameWhileBlockAppsIsSet) {
    session_with({"game", "news.site"});
    EXPECT_TRUE(manager.shouldBlockApp("game"));
    EXPECT_FALSE(manager.shouldBlockApp("Game"));
    EXPECT_FALSE(manager.shouldBlockApp("gam"));
    EXPECT_FALSE(manager.shouldBlockApp(""));
    session_with({"game"}, {}, false);
    EXPECT_FALSE(manager.shouldBlockApp("game"));
}

TEST_F(FocusManagerTest, StartSessionSetsTheLocalSessionAtOnceAndAsksTheService) {
    manager.startSession(1500, {{"duration_unit", "minutes"}, {"is_timer", "false"}});
    EXPECT_EQ(2, manager.state());
    EXPECT_FALSE(manager.strict_focus());
    EXPECT_EQ(now_seconds * second, manager.startTime());
    EXPECT_EQ((now_seconds + 1500) * second, manager.endTime());
    manager.wait_for(operation::start);

    const auto sent = block_list_requests();
    ASSERT_EQ(1u, sent.size());
    EXPECT_EQ("true", sent[0].field("focus"));
    EXPECT_EQ("25", sent[0].field("duration"));
    EXPECT_EQ("minutes", sent[0].field("duration_unit"));
    // The mock's default reply has no times: the local session goes on.
    EXPECT_EQ(2, manager.state());
    EXPECT_EQ((now_seconds + 1500) * second, manager.endTime());
}

TEST_F(FocusManagerTest, LongSessionTimesUse64BitArithmetic) {
    manager.startSession(86400, {{"is_timer", true}});
    EXPECT_EQ(std::optional<time_point>((now_seconds + 86400) * second), manager.endTime());
    EXPECT_EQ(86400, manager.secondsRemaining());
    manager.wait_for(operation::start);
    EXPECT_EQ("1440", block_list_requests().at(0).field("duration"));
    // Largest session: no wrap-around.
    manager.startSession(2147483647, json::object());
    EXPECT_EQ(2147483647, manager.secondsRemaining());
}

TEST_F(FocusManagerTest, DurationIsWholeMinutes) {
    for (const std::int32_t seconds : {59, 60, 119, 3600}) {
        mock().reset();
        manager.startSession(seconds, json::object());
        manager.wait_for(operation::start);
        EXPECT_EQ(std::to_string(seconds / 60), block_list_requests().at(0).field("duration")) << seconds;
    }
}

TEST_F(FocusManagerTest, IsTimerOptionIsReadAsTextOrBoolean) {
    const struct {
        bool before;
        json options;
        bool after;
    } cases[] = {
        {false, {{"is_timer", "true"}}, true},  {true, {{"is_timer", "false"}}, false},
        {true, {{"is_timer", "yes"}}, true},    {false, {{"is_timer", "TRUE"}}, false},
        {false, {{"is_timer", true}}, true},    {true, {{"is_timer", false}}, false},
        {true, {{"is_timer", 0}}, true},        {true, json::object(), true},
        {true, json::array({"is_timer"}), true}, {false, json(), false},
    };
    for (const auto& one : cases) {
        // The flag as the service last set it.
        UserGlobalState idle;
        idle.is_timer = one.before;
        manager.respondToUGS(idle);
        manager.startSession(60, one.options);
        EXPECT_EQ(one.after, manager.is_timer()) << one.options.dump();
        manager.wait_for(operation::start);
    }
}

TEST_F(FocusManagerTest, StartReplyGivesListsTimesAndFlagsAndReachesTheCallbackOnTheTasksThread) {
    json reply = lists_reply({"news.site", "game"}, {"news.site/x"});
    reply["user_global_state"] = {{"state_type", 2},
                                  {"start_time_epoch", now_seconds - 5},
                                  {"expiration", now_seconds + 595},
                                  {"strict_focus", true},
                                  {"state", {{"is_timer", true}}}};
    mock().script("POST", "/api/block_list", mock_reply::json(reply));
    std::atomic<int> calls{0};
    std::thread::id callback_thread;
    std::string raw;
    manager.startSession(600, json::object(), [&](const UserGlobalState& u) {
        callback_thread = std::this_thread::get_id();
        raw = u.raw_json;
        ++calls;
    });
    manager.wait_for(operation::start);
    EXPECT_EQ(1, calls.load());
    EXPECT_NE(std::this_thread::get_id(), callback_thread);
    EXPECT_EQ(reply["user_global_state"].dump(), raw);
    EXPECT_TRUE(manager.block_apps());
    EXPECT_EQ((std::vector<std::string>{"news.site", "game"}), manager.blockList());
    EXPECT_EQ((std::vector<std::string>{"news.site/x"}), manager.extendedDomainList());
    EXPECT_EQ((now_seconds - 5) * second, manager.startTime());
    EXPECT_EQ((now_seconds + 595) * second, manager.endTime());
    EXPECT_TRUE(manager.is_timer());
    EXPECT_TRUE(manager.strict_focus());
    EXPECT_EQ(595, manager.secondsRemaining());
    EXPECT_EQ(5, manager.secondsElapsed());
}

TEST_F(FocusManagerTest, StartReplyWithBlockingOffKeepsTheLists) {
    session_with({"old.site"}, {"old.site/x"});
    json reply = lists_reply({"new.site"}, {}, false, false);
    reply["user_global_state"] = {{"state_type", 2}, {"start_time_epoch", now_seconds}, {"expiration", now_seconds + 60}};
    mock().script("POST", "/api/block_list", mock_reply::json(reply));
    manager.startSession(60, json::object());
    manager.wait_for(operation::start);
    EXPECT_EQ((std::vector<std::string>{"old.site"}), manager.blockList());
    EXPECT_EQ((std::vector<std::string>{"old.site/x"}), manager.extendedDomainList());
    EXPECT_TRUE(manager.block_apps());
}

TEST_F(FocusManagerTest, StartReplyWithoutBothTimesTakesTheListsSkipsTheCallbackAndIsLogged) {
    json reply = lists_reply({"news.site"});
    reply["user_global_state"] = {{"state_type", 2}, {"start_time_epoch", now_seconds + 7}};
    mock().script("POST", "/api/block_list", mock_reply::json(reply));
    bool called = false;
    manager.startSession(300, json::object(), [&](const UserGlobalState&) { called = true; });
    manager.wait_for(operation::start);
    EXPECT_FALSE(called);
    EXPECT_EQ((std::vector<std::string>{"news.site"}), manager.blockList());
    EXPECT_EQ(now_seconds * second, manager.startTime());
    EXPECT_EQ((now_seconds + 300) * second, manager.endTime());
    EXPECT_TRUE(logged(":130:[FocusManager::startSessionFor] Caught std::exception: "));
}

TEST_F(FocusManagerTest, StartFailureOfAnyKindIsLoggedAndTheLocalSessionGoesOn) {
    session_with({"old.site"});
    settings->set_url(closed_host());
    manager.startSession(120, json::object());
    manager.wait_for(operation::start);
    EXPECT_TRUE(logged(":130:[FocusManager::startSessionFor] Caught WLCore::Network::Exception: "));
    EXPECT_EQ(2, manager.state());
    EXPECT_EQ((std::vector<std::string>{"old.site"}), manager.blockList());
    EXPECT_EQ((now_seconds + 120) * second, manager.endTime());

    // A callback that throws ends only its task.
    settings->set_url(mock().host());
    json reply = lists_reply({"news.site"});
    reply["user_global_state"] = {{"state_type", 2}, {"start_time_epoch", 1}, {"expiration", 2}};
    mock().script("POST", "/api/block_list", mock_reply::json(reply));
    manager.startSession(60, json::object(), [](const UserGlobalState&) { throw std::runtime_error("page gone"); });
    manager.wait_for(operation::start);
    EXPECT_TRUE(logged(":130:[FocusManager::startSessionFor] Caught std::exception: page gone\n"));
    manager.startSession(60, json::object(), [](const UserGlobalState&) { throw 7; });
    manager.wait_for(operation::start);
    EXPECT_TRUE(logged(":130:[FocusManager::startSessionFor] Caught unknown exception\n"));
}

TEST_F(FocusManagerTest, AfterStopSessionNothingIsBlockedBeforeTheServiceAnswers) {
    session_with({"news.site", "game"}, {"news.site/x"});
    manager.startSession(600, {{"is_timer", true}});
    manager.wait_for(operation::start);
    // The service takes its time to answer the stop.
    mock().script("POST", "/api/block_list", [] {
        mock_reply slow = mock_reply::json(lists_reply({}, {}, false, true));
        slow.delay_seconds = 1;
        return slow;
    }());
    manager.stopSession();
    std::string redirect = "kept";
    EXPECT_FALSE(manager.shouldBlockURL("https://news.site/", redirect));
    EXPECT_EQ("kept", redirect);
    EXPECT_FALSE(manager.shouldBlockApp("game"));
    EXPECT_EQ(0, manager.state());
    EXPECT_FALSE(manager.block_apps());
    EXPECT_FALSE(manager.strict_focus());
    EXPECT_TRUE(manager.blockList().empty());
    EXPECT_TRUE(manager.extendedDomainList().empty());
    EXPECT_FALSE(manager.startTime());
    EXPECT_FALSE(manager.endTime());
    EXPECT_EQ(0, manager.secondsRemaining());
    EXPECT_EQ(0, manager.secondsElapsed());
    EXPECT_TRUE(manager.is_timer());  // left as it was

    manager.wait_for(operation::stop);
    const auto sent = block_list_requests();
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ("true", sent.back().field("end_focus"));
    EXPECT_EQ(nullptr, sent.back().part("focus"));
}

TEST_F(FocusManagerTest, StopTaskLogsARefusalAndAFailure) {
    log_level(0xFFFF);
    // The mock's default reply has blocking off.
    manager.stopSession();
    manager.wait_for(operation::stop);
    EXPECT_TRUE(logged(":128:[FocusManager::stopSession()]\n"));
    EXPECT_TRUE(logged(":130:[FocusManager::stopSession()] stopFocusSession() returned false\n"));
    mock().script("POST", "/api/block_list", mock_reply::json(json::object(), 500));
    manager.stopSession();
    manager.wait_for(operation::stop);
    EXPECT_TRUE(logged(":130:[FocusManager::stopSession()] Caught WLCore::Network::Exception: "));
}

TEST_F(FocusManagerTest, RefreshTakesTheListsWhateverBlockingSaysAndKeepsThemOnFailure) {
    mock().script("POST", "/api/block_list", mock_reply::json(lists_reply({"a.site"}, {"a.site/b"}, true, false)));
    manager.refreshBlockList();
    manager.wait_for(operation::refresh);
    EXPECT_EQ("true", block_list_requests().at(0).field("list_only"));
    EXPECT_TRUE(manager.block_apps());
    EXPECT_EQ((std::vector<std::string>{"a.site"}), manager.blockList());
    EXPECT_EQ((std::vector<std::string>{"a.site/b"}), manager.extendedDomainList());

    for (const mock_reply& failure : {mock_reply::json(json::object()), mock_reply::text("down", 503)}) {
        mock().script("POST", "/api/block_list", failure);
        manager.refreshBlockList();
        manager.wait_for(operation::refresh);
        EXPECT_EQ((std::vector<std::string>{"a.site"}), manager.blockList());
        EXPECT_TRUE(manager.block_apps());
    }
    EXPECT_TRUE(logged(":130:[FocusManager::refreshBlockList] Caught WLCore::Network::Exception: "));
}

TEST_F(FocusManagerTest, NextTaskOfAnOperationWaitsForThePreviousOne) {
    json reply = lists_reply({"news.site"});
    reply["user_global_state"] = {{"state_type", 2}, {"start_time_epoch", 1}, {"expiration", 2}};
    mock_reply slow = mock_reply::json(reply);
    slow.delay_seconds = 0.5;
    mock().script("POST", "/api/block_list", slow);
    std::atomic<bool> first_done{false};
    manager.startSession(60, json::object(), [&](const UserGlobalState&) { first_done = true; });
    manager.startSession(60, json::object());
    // Storing the second handle released the first, which waited for it.
    EXPECT_TRUE(first_done.load());
}

TEST_F(FocusManagerTest, UserGlobalStateOfTypeZeroEndsTheSessionButKeepsBlockApps) {
    session_with({"news.site"}, {"news.site/x"});
    UserGlobalState none;
    none.is_timer = true;
    none.strict_focus = true;
    manager.respondToUGS(none);
    EXPECT_EQ(0, manager.state());
    EXPECT_TRUE(manager.blockList().empty());
    EXPECT_TRUE(manager.extendedDomainList().empty());
    EXPECT_FALSE(manager.startTime());
    EXPECT_FALSE(manager.endTime());
    EXPECT_TRUE(manager.block_apps());
    EXPECT_TRUE(manager.is_timer());
    EXPECT_TRUE(manager.strict_focus());
}

TEST_F(FocusManagerTest, RunningUserGlobalStateSetsTimesAndLoadsOrClearsTheLists) {
    session_with({"news.site"});
    EXPECT_EQ("true", block_list_requests().at(0).field("list_only"));
    EXPECT_EQ(2, manager.state());
    EXPECT_EQ(now_seconds * second, manager.startTime());
    EXPECT_EQ((now_seconds + 1500) * second, manager.endTime());

    mock().reset();
    UserGlobalState shared = running_state(1, false, 4102444800LL, 4102448400LL);  // past 2038
    manager.respondToUGS(shared);
    EXPECT_EQ(1, manager.state());
    EXPECT_EQ(4102444800LL * second, manager.startTime());
    EXPECT_EQ(4102448400LL * second, manager.endTime());
    EXPECT_TRUE(manager.blockList().empty());
    EXPECT_FALSE(manager.block_apps());
    manager.wait_for(operation::refresh);
    EXPECT_TRUE(block_list_requests().empty());
}

TEST_F(FocusManagerTest, RunningUserGlobalStateWithoutBothTimesFailsAfterTakingItsFlags) {
    UserGlobalState u = running_state(2, true);
    u.expiration.reset();
    u.is_timer = true;
    u.strict_focus = true;
    EXPECT_THROW(manager.respondToUGS(u), std::out_of_range);
    EXPECT_EQ(0, manager.state());
    EXPECT_TRUE(manager.is_timer());
    EXPECT_TRUE(manager.strict_focus());
    u = running_state(1, true);
    u.start_time_epoch.reset();
    EXPECT_THROW(manager.respondToUGS(u), std::out_of_range);
    EXPECT_TRUE(block_list_requests().empty());
}

TEST_F(FocusManagerTest, TimerCountsUpAndDown) {
    manager.startSession(86400, {{"is_timer", true}});
    EXPECT_TRUE(manager.is_timer());
    EXPECT_EQ(86400, manager.secondsRemaining());
    EXPECT_EQ(0, manager.secondsElapsed());
    clock.advance_seconds(90);
    EXPECT_EQ(86310, manager.secondsRemaining());
    EXPECT_EQ(90, manager.secondsElapsed());
    clock.advance_seconds(86310);
    EXPECT_EQ(0, manager.secondsRemaining());
    clock.advance_ticks(second / 2);  // truncated toward zero
    EXPECT_EQ(0, manager.secondsRemaining());
    clock.advance_ticks(second * 3 / 2);
    EXPECT_EQ(-2, manager.secondsRemaining());
    EXPECT_EQ(86402, manager.secondsElapsed());
    EXPECT_EQ(2, manager.state());  // the end does not stop the session
}

TEST_F(FocusManagerTest, WithoutASessionTimesAreZero) {
    EXPECT_EQ(0, manager.secondsRemaining());
    EXPECT_EQ(0, manager.secondsElapsed());
    EXPECT_EQ(0, manager.state());
    EXPECT_FALSE(manager.isStateTypeOne());
}

TEST_F(FocusManagerTest, ClearAndReplaceLists) {
    session_with({"a.site", "b.site"}, {"a.site/x"});
    manager.set_block_list({"b.site"});
    EXPECT_EQ((std::vector<std::string>{"b.site"}), manager.blockList());
    EXPECT_EQ((std::vector<std::string>{"a.site/x"}), manager.extendedDomainList());
    manager.clearBlockLists();
    EXPECT_TRUE(manager.blockList().empty());
    EXPECT_TRUE(manager.extendedDomainList().empty());
    EXPECT_FALSE(manager.block_apps());
    EXPECT_EQ(2, manager.state());
}

TEST_F(FocusManagerTest, WindowTitleUnblockWorksOnTheManager) {
    session_with({"alpha.site", "beta.site"}, {"alpha.site/x"});
    common_grabber::unblock_by_window_title("Notes - Wendlow Unblock: ALPHA.SITE/page");
    EXPECT_EQ((std::vector<std::string>{"beta.site"}), manager.blockList());
    EXPECT_EQ((std::vector<std::string>{"alpha.site/x"}), manager.extendedDomainList());
    std::string redirect;
    EXPECT_FALSE(manager.shouldBlockURL("https://alpha.site/", redirect));
    EXPECT_TRUE(manager.shouldBlockURL("https://beta.site/", redirect));

    common_grabber::unblock_by_window_title("Wendlow Unblock: ALL");
    EXPECT_TRUE(manager.blockList().empty());
    EXPECT_TRUE(manager.extendedDomainList().empty());
    EXPECT_FALSE(manager.block_apps());

    // Outside a session the title changes nothing.
    mock().script("POST", "/api/block_list", mock_reply::json(lists_reply({"alpha.site"})));
    manager.stopSession();
    manager.refreshBlockList();
    manager.wait_for(operation::refresh);
    common_grabber::unblock_by_window_title("Wendlow Unblock: all");
    EXPECT_EQ((std::vector<std::string>{"alpha.site"}), manager.blockList());
}

TEST_F(FocusManagerTest, InstanceIsTheTestInstanceOrOneProcessWideManager) {
    EXPECT_EQ(&manager, &FocusManager::instance());
    EXPECT_EQ(static_cast<block_list_view*>(&manager), &current_block_list_view());
    FocusManager::set_test_instance(nullptr);
    FocusManager& process_wide = FocusManager::instance();
    EXPECT_EQ(&process_wide, &FocusManager::instance());
    EXPECT_NE(&manager, &process_wide);
    EXPECT_EQ(static_cast<block_list_view*>(&process_wide), &current_block_list_view());
    FocusManager::set_test_instance(&manager);
}

TEST_F(FocusManagerTest, ReadersRaceTheUserGlobalStatesOfTheUiThread) {
    session_with({"news.site", "game"});
    std::atomic<bool> done{false};
    std::thread scanning([&] {
        std::string redirect;
        for (int i = 0; i < 2000 && !done.load(); ++i) {
            manager.shouldBlockURL("https://news.site/" + std::to_string(i), redirect);
            manager.shouldBlockApp("game");
            manager.secondsRemaining();
            manager.secondsElapsed();
            manager.endTime();
            manager.blockList();
            manager.isStateTypeOne();
        }
    });
    for (int i = 0; i < 500; ++i) {
        UserGlobalState none;
        manager.respondToUGS(none);
        manager.respondToUGS(running_state(1 + i % 2, false, now_seconds + i, now_seconds + 2 * i));
        manager.set_block_list({"news.site", "game"});
        manager.clearBlockLists();
    }
    done = true;
    scanning.join();
    EXPECT_TRUE(manager.blockList().empty());
}

// The matching rules walked plainly, entry by entry, as a yardstick for the
// prepared lists: the key an address is judged by, and the position of the
// first block-list entry that matches it (-1: none).
struct plain_answer {
    std::string key;
    long entry = -1;
    bool operator==(const plain_answer& other) const { return key == other.key && entry == other.entry; }
};

plain_answer plain_rules(const std::string& url, const std::vector<std::string>& block_list,
                         const std::vector<std::string>& extended) {
    const auto contains = [](const std::string& text, const std::string& part) {
        return text.find(part) != std::string::npos;
    };
    plain_answer answer;
    std::string key = ascii_lower(url);
    bool extended_match = false;
    for (const std::string& entry : extended) {
        if (entry == "unlisted") continue;
        if (contains(key, entry) || contains(url, entry)) {
            key = entry;
            extended_match = true;
        }
    }
    answer.key = extended_match ? key : grabber::get_domain(key, true);
    for (std::size_t position = 0; position < block_list.size(); ++position) {
        const std::string& entry = block_list[position];
        if (answer.key == entry || "www." + answer.key == entry || answer.key == "www." + entry) {
            answer.entry = static_cast<long>(position);
            break;
        }
    }
    return answer;
}

plain_answer prepared_rules(const std::string& url, const blocked_entries& blocked, const extended_domains& extended) {
    plain_answer answer;
    const std::string lower = ascii_lower(url);
    const std::string* extended_key = extended.key_for(url, lower);
    answer.key = extended_key ? *extended_key : grabber::get_domain(lower, true);
    if (const std::string* entry = blocked.first_match(answer.key))
        answer.entry = static_cast<long>(entry - blocked.entries().data());
    return answer;
}

// Random lists and addresses from a few pieces, so that entries often lie
// inside each other and inside the address, in both letter cases, with and
// without "www.", twice over, empty or "unlisted".
class random_lists {
public:
    explicit random_lists(unsigned seed) : random_(seed) {}

    std::string entry() {
        static const char* const pieces[] = {"a", "b", "ab", ".", "a.b", "www.", "/", "A", "B.", "ba", "unlisted"};
        if (chance(8)) return "unlisted";
        if (chance(30)) return "";
        std::string text;
        for (int count = pick(1, 4); count > 0; --count) text += pieces[pick(0, 10)];
        return text;
    }

    std::vector<std::string> list(int longest) {
        std::vector<std::string> entries;
        for (int count = pick(0, longest); count > 0; --count) {
            entries.push_back(!entries.empty() && chance(6) ? entries[pick(0, static_cast<int>(entries.size()) - 1)]
                                                            : entry());
        }
        return entries;
    }

    // An address with a scheme (or none), a host and a path, holding some of
    // the entries as they are or in upper case.
    std::string address(const std::vector<std::string>& block_list, const std::vector<std::string>& extended) {
        static const char* const schemes[] = {"https://", "http://", "", "file:///", "HTTPS://", "about:"};
        std::string url = schemes[pick(0, 5)];
        for (int count = pick(1, 4); count > 0; --count) {
            const std::vector<std::string>& from = chance(2) ? block_list : extended;
            std::string part = !from.empty() && chance(3) ? from[pick(0, static_cast<int>(from.size()) - 1)] : entry();
            if (chance(4)) {
                for (char& c : part) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
            }
            url += part;
            if (chance(3)) url += chance(2) ? "/" : ".";
        }
        return url;
    }

private:
    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
    bool chance(int one_in) { return pick(1, one_in) == 1; }

    std::mt19937 random_;
};

TEST(PreparedBlockListsTest, AnswerAsThePlainRulesOverRandomListsAndAddresses) {
    for (unsigned seed = 1; seed <= 3000; ++seed) {
        random_lists make(seed);
        const std::vector<std::string> block_list = make.list(12);
        const std::vector<std::string> extended = make.list(8);
        const blocked_entries blocked(block_list);
        const extended_domains prepared(extended);
        for (int round = 0; round < 5; ++round) {
            const std::string url = make.address(block_list, extended);
            ASSERT_EQ(plain_rules(url, block_list, extended), prepared_rules(url, blocked, prepared))
                << "seed " << seed << ", address \"" << url << "\"";
        }
    }
}

TEST(PreparedBlockListsTest, ManyEntriesInsideEachOtherAndInsideTheAddress) {
    // Every entry a run of "a": each lies inside the longer ones and inside
    // the address, so the key moves down the list entry after entry.
    std::vector<std::string> extended;
    for (int length = 12; length >= 1; --length) extended.push_back(std::string(static_cast<std::size_t>(length), 'a'));
    extended.push_back("AAA");
    extended.push_back(std::string(20, 'a'));
    const std::vector<std::string> block_list{"b", "aa", "www.a", "a"};
    const blocked_entries blocked(block_list);
    const extended_domains prepared(extended);
    for (const std::string& url : std::vector<std::string>{"https://aaaaaaaa/", "https://AAAAA/",
                                                           "https://" + std::string(30, 'a'), "a"}) {
        EXPECT_EQ(plain_rules(url, block_list, extended), prepared_rules(url, blocked, prepared)) << url;
    }
}

TEST_F(FocusManagerTest, TheManagerAnswersAsThePlainRulesOverRandomListsAndAddresses) {
    for (unsigned seed = 1; seed <= 40; ++seed) {
        random_lists make(seed);
        const std::vector<std::string> block_list = make.list(10);
        const std::vector<std::string> extended = make.list(6);
        session_with(block_list, extended);
        for (int round = 0; round < 10; ++round) {
            const std::string url = make.address(block_list, extended);
            const bool blocked = plain_rules(url, block_list, extended).entry >= 0;
            std::string redirect = "previous";
            EXPECT_EQ(blocked, manager.shouldBlockURL(url, redirect)) << "seed " << seed << ", address " << url;
            EXPECT_EQ(blocked ? blocked_site_page_url(url) : std::string(), redirect) << url;
        }
    }
}

}  // namespace
}  // namespace tests
}  // namespace wl
