// The capture-method factory over the built-in and over hand-made tables:
// which chain each application gets, in which order, the cache of 10, a
// replaced table, and malformed entries.

#include "tracking/extended_info_grabber_factory.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "WLCore/config.h"
#include "WLCore/debug_log.h"
#include "WLCore/wl_dynamic_structure.h"
#include "support/config_guard.h"
#include "tracking/windows_extended_info_grabber_url.h"

namespace wl {
namespace tests {
namespace {

std::vector<std::string> chain_ids(const extended_info_grabber& head) {
    std::vector<std::string> ids;
    for (const extended_info_grabber* method = &head; method; method = method->next()) {
        ids.push_back(method->method_id());
    }
    return ids;
}

DynamicStructure table(const std::string& json_text) { return DynamicStructure::FromJson(nlohmann::json::parse(json_text)); }

class FactoryTest : public ::testing::Test {
protected:
    FactoryTest() {
        guard_.settings().set_debug_log_level(static_cast<std::int32_t>(log_mask::url_capture | log_mask::user_3 |
                                                                         log_mask::lifetime | log_mask::error));
        guard_.settings().load_builtin_browser_support();
        guard_.settings().clear_browser_support_changed();
    }
    config& settings() { return guard_.settings(); }

    config_guard guard_;
};

TEST_F(FactoryTest, BuiltInTableGivesEachBrowserItsMethodsInOrder) {
    windows_extended_info_grabber_factory factory(settings());
    const struct {
        const char* application;
        std::vector<std::string> ids;
    } cases[] = {
        {"firefox", {"websocket", "accessibility", "accessibility"}},
        {"palemoon", {"websocket", "accessibility"}},
        {"chrome", {"websocket", "accessibility"}},
        {"vivaldi", {"websocket"}},
        {"browser", {"websocket", "accessibility"}},
        {"microsoftedge", {"accessibility"}},
        {"msedge", {"websocket", "accessibility"}},
        {"iexplore", {"iexplore"}},
        {"safari", {"accessibility"}},
        {"opera", {"websocket", "dde"}},
        {"brave", {"websocket", "accessibility"}},
        {"arc", {"websocket", "accessibility"}},
    };
    int process_id = 100;
    for (const auto& each : cases) {
        const extended_info_grabber& head = factory.get_extended_info_grabber(std::to_string(++process_id), each.application);
        EXPECT_EQ(chain_ids(head), each.ids) << each.application;
        EXPECT_EQ(head.process_name(), each.application);
        EXPECT_EQ(head.browser_key(), each.application);
    }

    // Firefox's third method reads unfocused address text; its second not.
    const extended_info_grabber& firefox = factory.get_extended_info_grabber("7", "firefox");
    const auto* second = dynamic_cast<const windows_extended_info_grabber_url*>(firefox.next());
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->options().tree_depth, 1);
    EXPECT_FALSE(second->options().allow_unfocused_url_text);
    const auto* third = dynamic_cast<const windows_extended_info_grabber_url*>(second->next());
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third->options().tree_depth, 5);
    EXPECT_TRUE(third->options().allow_unfocused_url_text);
    const auto* edge = dynamic_cast<const windows_extended_info_grabber_url*>(
        &factory.get_extended_info_grabber("8", "microsoftedge"));
    ASSERT_NE(edge, nullptr);
    EXPECT_TRUE(edge->options().use_system_collapsed);
    EXPECT_TRUE(edge->options().inject_input);
}

TEST_F(FactoryTest, ChromeIsCachedUnderItsProcessIdAndName) {
    windows_extended_info_grabber_factory factory(settings());
    extended_info_grabber& first = factory.get_extended_info_grabber("4242", "chrome");
    EXPECT_EQ(chain_ids(first), (std::vector<std::string>{"websocket", "accessibility"}));
    const auto* accessibility = dynamic_cast<const windows_extended_info_grabber_url*>(first.next());
    ASSERT_NE(accessibility, nullptr);
    EXPECT_EQ(accessibility->options().tree_depth, 5);

    guard_.clear_log();
    EXPECT_EQ(&factory.get_extended_info_grabber("4242", "chrome"), &first);
    EXPECT_EQ(&factory.fetch("4242:chrome"), &first);
    const std::string log = guard_.log_text();
    EXPECT_NE(log.find("[extended_info_grabber_factory]fetch = 4242:chrome"), std::string::npos);
    EXPECT_NE(log.find("[extended_info_grabber_factory]key found with path websocket"), std::string::npos);
    // The same browser under a new process id gets a chain of its own.
    EXPECT_NE(&factory.get_extended_info_grabber("4243", "chrome"), &first);
}

TEST_F(FactoryTest, ApplicationsWithoutAnEntryGetTheNullGrabberAndNoCacheEntry) {
    windows_extended_info_grabber_factory factory(settings());
    guard_.clear_log();
    for (const char* application : {"notepad", "MicrosoftEdge", "Chrome", ""}) {
        extended_info_grabber& head = factory.get_extended_info_grabber("12", application);
        EXPECT_EQ(&head, &factory.null_grabber()) << application;
        EXPECT_EQ(head.method_id(), "");
        EXPECT_EQ(head.process_name(), "null-grabber");
        EXPECT_EQ(head.get_extended_info(), "");
        EXPECT_EQ(&factory.fetch(std::string("12:") + application), &factory.null_grabber());
    }
    EXPECT_NE(guard_.log_text().find("extended_info_grabber_factory::get_extended_info_grabber() - expected `browser` "
                                     "to be a non-nill structure"),
              std::string::npos);
}

TEST_F(FactoryTest, AProcessWithoutAChainIsLookedUpOnceUntilTheTableChanges) {
    windows_extended_info_grabber_factory factory(settings());
    // How often the table was looked up for an application since the log was cleared.
    const auto lookups = [&](const std::string& application) {
        const std::string line = "Finding grabber for: " + application + "\n";
        const std::string log = guard_.log_text();
        int count = 0;
        for (std::size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) ++count;
        return count;
    };
    guard_.clear_log();
    for (int scan = 0; scan < 3; ++scan) {
        EXPECT_EQ(&factory.get_extended_info_grabber("12", "notepad"), &factory.null_grabber());
    }
    EXPECT_EQ(lookups("notepad"), 1);
    // Another process of the same application is looked up for itself.
    factory.get_extended_info_grabber("13", "notepad");
    EXPECT_EQ(lookups("notepad"), 2);

    // A new table forgets what the old one did not have.
    settings().set_browser_support(table(R"({"notepad":{"process_name":"notepad","paths":[{"id":"dde"}]}})"));
    EXPECT_EQ(chain_ids(factory.get_extended_info_grabber("12", "notepad")), std::vector<std::string>{"dde"});

    // Past the remembered number, the oldest miss is forgotten.
    guard_.clear_log();
    const int misses = static_cast<int>(extended_info_grabber_factory::miss_capacity) + 1;
    for (int process = 0; process < misses; ++process) {
        factory.get_extended_info_grabber(std::to_string(1000 + process), "editor");
    }
    factory.get_extended_info_grabber("1001", "editor");
    EXPECT_EQ(lookups("editor"), misses);
    factory.get_extended_info_grabber("1000", "editor");
    EXPECT_EQ(lookups("editor"), misses + 1);
}

TEST_F(FactoryTest, TheEleventhChainPutsOutTheOldestInsertedHoweverRecentlyUsed) {
    windows_extended_info_grabber_factory factory(settings());
    for (int process = 1; process <= 10; ++process) factory.get_extended_info_grabber(std::to_string(process), "chrome");
    // Using the first again does not make it newer.
    factory.get_extended_info_grabber("1", "chrome");
    factory.get_extended_info_grabber("11", "chrome");
    EXPECT_EQ(&factory.fetch("1:chrome"), &factory.null_grabber());
    for (int process = 2; process <= 11; ++process) {
        EXPECT_NE(&factory.fetch(std::to_string(process) + ":chrome"), &factory.null_grabber()) << process;
    }
    factory.get_extended_info_grabber("12", "opera");
    EXPECT_EQ(&factory.fetch("2:chrome"), &factory.null_grabber());
    EXPECT_NE(&factory.fetch("12:opera"), &factory.null_grabber());
}

TEST_F(FactoryTest, AReplacedTableEmptiesTheCacheEvenWhenItIsTheSame) {
    windows_extended_info_grabber_factory factory(settings());
    factory.get_extended_info_grabber("5", "chrome");
    factory.get_extended_info_grabber("6", "opera");
    settings().set_browser_support(settings().get_browser_support());
    ASSERT_TRUE(settings().browser_support_changed());
    const extended_info_grabber& fresh = factory.get_extended_info_grabber("5", "chrome");
    EXPECT_FALSE(settings().browser_support_changed());
    EXPECT_EQ(&factory.fetch("6:opera"), &factory.null_grabber());
    EXPECT_EQ(&factory.fetch("5:chrome"), &fresh);

    settings().set_browser_support(table(R"({"chrome":{"process_name":"chrome","paths":[{"id":"dde"}]}})"));
    EXPECT_EQ(chain_ids(factory.get_extended_info_grabber("5", "chrome")), std::vector<std::string>{"dde"});
}

TEST_F(FactoryTest, MalformedEntriesLeaveOutTheirMethodsAndNeverFailTheSample) {
    windows_extended_info_grabber_factory factory(settings());
    settings().set_browser_support(table(R"({
        "keeps": {"paths": [
            {"id": "accessibility", "use_system_collapsed": false, "inject_input": false},
            {"id": "websocket"},
            {"id": "teleport"},
            "not an entry",
            {"id": 7},
            {"id": "accessibility", "tree_depth": 3, "use_system_collapsed": "no", "inject_input": false},
            {"id": "accessibility", "tree_depth": 3, "use_system_collapsed": true, "inject_input": 1},
            {"id": "accessibility", "tree_depth": 2, "use_system_collapsed": true, "inject_input": false,
             "allow_unfocused_url_text": "yes"},
            {"id": "iexplore"}]},
        "only_bad": {"paths": [{"id": "accessibility", "use_system_collapsed": false, "inject_input": false}]},
        "no_paths": {"paths": {"id": "websocket"}},
        "not_an_entry": "websocket"
    })"));
    guard_.clear_log();
    const extended_info_grabber& kept = factory.get_extended_info_grabber("1", "keeps");
    EXPECT_EQ(chain_ids(kept), (std::vector<std::string>{"websocket", "accessibility", "iexplore"}));
    const auto* accessibility = dynamic_cast<const windows_extended_info_grabber_url*>(kept.next());
    ASSERT_NE(accessibility, nullptr);
    EXPECT_EQ(accessibility->options().tree_depth, 2);
    EXPECT_FALSE(accessibility->options().allow_unfocused_url_text);
    const std::string log = guard_.log_text();
    for (const char* line : {
             "windows_extended_info_grabber_factory::get_extended_info_grabber() - expected `paths.tree_depth` to be an "
             "integer",
             "windows_extended_info_grabber_factory::get_extended_info_grabber() - expected "
             "`paths.should_use_system_collapsed_dynstr` to be a boolean",
             "window_extended_info_grabber_factory::get_extended_info_grabber() - expected `paths.inject_input` to be a "
             "boolean",
             "windows_extended_info_factory::extended_info_grabber_for_path_dynstr() - this version of WL cannot handle "
             "type: teleport",
             "extended_info_grabber_factory::get_extended_info_grabber() - expected `paths.id` to be a string",
             "[windows_extended_info_grabber_factory]found iexplore",
             "[windows_extended_info_grabber_url_ie]ctor",
         }) {
        EXPECT_NE(log.find(line), std::string::npos) << line;
    }

    EXPECT_EQ(&factory.get_extended_info_grabber("2", "only_bad"), &factory.null_grabber());
    EXPECT_EQ(&factory.fetch("2:only_bad"), &factory.null_grabber());
    guard_.clear_log();
    EXPECT_EQ(&factory.get_extended_info_grabber("3", "no_paths"), &factory.null_grabber());
    EXPECT_NE(guard_.log_text().find("expected `paths` to be an array"), std::string::npos);
    EXPECT_EQ(&factory.get_extended_info_grabber("4", "not_an_entry"), &factory.null_grabber());

    settings().set_browser_support(DynamicStructure("not a table"));
    guard_.clear_log();
    EXPECT_EQ(&factory.get_extended_info_grabber("1", "keeps"), &factory.null_grabber());
    EXPECT_NE(guard_.log_text().find("expected browser_support to be a structure "), std::string::npos);
}

TEST_F(FactoryTest, ConstructionAndDestructionAreLogged) {
    guard_.clear_log();
    { windows_extended_info_grabber_factory factory(settings()); }
    const std::string log = guard_.log_text();
    const std::size_t created = log.find("[windows_extended_info_grabber_factory]ctor");
    const std::size_t deleted = log.find("[windows_extended_info_grabber_factory]dtor");
    EXPECT_NE(created, std::string::npos);
    EXPECT_NE(deleted, std::string::npos);
    EXPECT_LT(created, deleted);
}

}  // namespace
}  // namespace tests
}  // namespace wl
