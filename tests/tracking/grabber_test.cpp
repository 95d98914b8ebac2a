// The grabber over a scripted window in front: what each operation answers,
// one look per scan while a snapshot is held, the identity defaults, the
// address walk through a chain of scripted capture methods, the domain and
// whitelist rules and the window-title unblock rule.

#include "tracking/grabber.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "WLCore/config.h"
#include "WLCore/debug_log.h"
#include "WLCore/wl_dynamic_structure.h"
#include "support/config_guard.h"
#include "support/fakes/fake_foreground_window.h"
#include "support/installed.h"
#include "tracking/block_list_view.h"
#include "tracking/extended_info_grabber_factory.h"
#include "tracking/windows_grabber.h"

namespace wl {
namespace tests {
namespace {

// A capture method that answers what its script says for its id, or throws.
class scripted_method : public extended_info_grabber {
public:
    scripted_method(const std::string& process_name, const std::string& browser_key, const std::string& method_id,
                    config& settings, const std::map<std::string, std::string>& answers)
        : extended_info_grabber(process_name, browser_key, method_id, settings), answers_(answers) {}
    std::string get_extended_info() override {
        const auto found = answers_.find(method_id());
        if (found == answers_.end()) return std::string();
        if (found->second == "throw") throw std::runtime_error("reader broke");
        if (found->second == "throw other") throw 42;
        return found->second;
    }

private:
    const std::map<std::string, std::string>& answers_;
};

class scripted_factory : public extended_info_grabber_factory {
public:
    scripted_factory(config& settings, const std::map<std::string, std::string>& answers)
        : extended_info_grabber_factory(settings), answers_(answers) {}
    std::unique_ptr<extended_info_grabber> extended_info_grabber_for_path_dynstr(const std::string& process_name,
                                                                                 const std::string& browser_key,
                                                                                 const std::string& method_id,
                                                                                 const DynamicStructure&) override {
        return std::make_unique<scripted_method>(process_name, browser_key, method_id, settings(), answers_);
    }

private:
    const std::map<std::string, std::string>& answers_;
};

class GrabberTest : public ::testing::Test {
protected:
    GrabberTest() {
        settings().set_debug_log_level(static_cast<std::int32_t>(log_mask::url_capture | log_mask::lifetime |
                                                                  log_mask::error | log_mask::debug | log_mask::user_4));
        settings().set_browser_support(DynamicStructure::FromJson(nlohmann::json::parse(R"({
            "chrome": {"process_name": "chrome", "paths": [{"id": "websocket"}, {"id": "accessibility"}]}
        })")));
        publish_application_name("chrome");
    }
    config& settings() { return guard_.settings(); }
    std::unique_ptr<windows_grabber> scripted_grabber() {
        return std::make_unique<windows_grabber>(settings(), std::make_unique<scripted_factory>(settings(), answers_));
    }

    config_guard guard_;
    installed<fake_foreground_window> front_;
    std::map<std::string, std::string> answers_;
};

TEST_F(GrabberTest, OperationsAnswerFromTheWindowInFront) {
    windows_grabber grabber(settings());
    front_.push_sample({4242, "Chrome.exe", "C:\\Apps\\Chrome.exe", "News = today", "120.0.1.2"});
    EXPECT_EQ(grabber.active_process_id(), "4242");
    EXPECT_EQ(grabber.active_process_name(), "Chrome.exe");
    EXPECT_EQ(grabber.active_process_path(), "C:\\Apps\\Chrome.exe");
    EXPECT_EQ(grabber.active_window_title(), "News = today");
    EXPECT_EQ(grabber.get_file_version(), "120.0.1.2");
    EXPECT_TRUE(grabber.has_window_title_access());

    // No version information, and then nothing in front at all.
    front_.clear_samples();
    front_.push_sample({7, "tool.exe", "C:\\tool.exe", "Tool", ""});
    EXPECT_EQ(grabber.get_file_version(), "2.0.0.0");
    front_.clear_samples();
    front_.set_queried_name("System Idle Process");
    EXPECT_EQ(grabber.active_process_id(), "0");
    EXPECT_EQ(grabber.active_process_path(), "");
    EXPECT_EQ(grabber.active_window_title(), "");
    EXPECT_EQ(grabber.get_file_version(), "2.0.0.0");
    // A blank name falls back to the process query.
    EXPECT_EQ(grabber.active_process_name(), "System Idle Process");
    EXPECT_EQ(grabber.active_process_name_wmi(), "System Idle Process");
    front_.push_sample({9, " ", "C:\\blank.exe", "", ""});
    EXPECT_EQ(grabber.active_process_name(), "System Idle Process");
}

TEST_F(GrabberTest, OneScanAsksTheSystemOnceAndItsAnswersAgree) {
    windows_grabber grabber(settings());
    front_.push_sample({1, "a.exe", "C:\\a.exe", "A", ""});
    front_.push_sample({2, "b.exe", "C:\\b.exe", "B", ""});
    front_.push_sample({3, "c.exe", "C:\\c.exe", "C", ""});
    {
        grabber::scan_snapshot scan(grabber);
        EXPECT_EQ(grabber.active_process_id(), "1");
        EXPECT_EQ(grabber.active_window_title(), "A");
        EXPECT_EQ(grabber.active_process_name(), "a.exe");
        EXPECT_EQ(grabber.active_process_id(), "1");
        EXPECT_EQ(front_.looks_taken(), 1u);
    }
    {
        grabber::scan_snapshot scan(grabber);
        EXPECT_EQ(grabber.active_process_id(), "2");
        EXPECT_EQ(grabber.active_window_title(), "B");
        EXPECT_EQ(front_.looks_taken(), 2u);
    }
    // Without a snapshot every question asks anew.
    EXPECT_EQ(grabber.active_process_id(), "3");
    EXPECT_EQ(grabber.active_window_title(), "C");
    EXPECT_EQ(front_.looks_taken(), 4u);
}

TEST_F(GrabberTest, IdentityAndMachineDefaults) {
    windows_grabber grabber(settings());
    front_.set_user_name("ann");
    front_.set_computer_name("DESK-7");
    EXPECT_EQ(grabber.user_name(), "ann");
    EXPECT_EQ(grabber.computer_name(), "DESK-7");
    EXPECT_EQ(grabber.computer_manufacturer(), "Windows Computer");
    EXPECT_EQ(grabber.computer_system_type(), "Windows OS");
    EXPECT_EQ(grabber.computer_model(), "Desktop Client");
    EXPECT_EQ(grabber.os_version(), "Windows");
    front_.set_machine(platform::machine_fact::manufacturer, "Acme");
    front_.set_machine(platform::machine_fact::system_type, "x64-based PC");
    front_.set_machine(platform::machine_fact::model, " \t");
    front_.set_machine(platform::machine_fact::os_version, "10.0.19045");
    EXPECT_EQ(grabber.computer_manufacturer(), "Acme");
    EXPECT_EQ(grabber.computer_system_type(), "x64-based PC");
    EXPECT_EQ(grabber.computer_model(), "Desktop Client");
    EXPECT_EQ(grabber.os_version(), "10.0.19045");
}

TEST_F(GrabberTest, LifetimeIsLoggedInOrderAndTheServiceIsStartedOnce) {
    guard_.clear_log();
    {
        windows_grabber grabber(settings());
        EXPECT_EQ(front_.grabbers_using(), 1);
    }
    EXPECT_EQ(front_.grabbers_using(), 0);
    const std::string log = guard_.log_text();
    std::size_t at = 0;
    for (const char* line : {"[windows_extended_info_grabber_factory]ctor", "[grabber]ctor", "[windows_grabber]ctor",
                             "[windows_grabber]dtor", "[grabber]dtor", "[windows_extended_info_grabber_factory]dtor"}) {
        const std::size_t found = log.find(line, at);
        ASSERT_NE(found, std::string::npos) << line;
        at = found;
    }
}

TEST_F(GrabberTest, ServiceNotesGoToTheLog) {
    windows_grabber grabber(settings());
    front_.set_sample_notes({{platform::foreground_note::error, "probe failed"}});
    front_.push_sample({5, "x.exe", "C:\\x.exe", "X", ""});
    guard_.clear_log();
    grabber.active_process_id();
    EXPECT_NE(guard_.log_text().find(":2:probe failed"), std::string::npos);
}

TEST_F(GrabberTest, TheChainIsWalkedUntilAMethodAnswers) {
    const struct {
        std::map<std::string, std::string> answers;
        std::string application;
        std::string address;
        std::string method;
    } cases[] = {
        {{{"websocket", "https://a.site/x"}}, "chrome", "https://a.site/x", "websocket"},
        {{{"accessibility", "https://b.site/y"}}, "chrome", "https://b.site/y", "accessibility (websocket failed)"},
        {{}, "chrome", "", "none (websocket, accessibility failed)"},
        {{{"websocket", "throw"}}, "chrome", "", "none (error)"},
        {{{"websocket", "throw other"}}, "chrome", "", "none (error)"},
    };
    for (const auto& each : cases) {
        answers_ = each.answers;
        settings().set_url_source("");
        auto grabber = scripted_grabber();
        front_.clear_samples();
        front_.push_sample({4242, "chrome.exe", "C:\\chrome.exe", "t", ""});
        publish_application_name(each.application);
        const std::optional<std::string> address = grabber->get_extended_info();
        ASSERT_TRUE(address.has_value());
        EXPECT_EQ(*address, each.address) << each.method;
        EXPECT_EQ(settings().get_url_method(), each.method);
        EXPECT_EQ(settings().get_url_source(), each.application + ": " + each.method);
    }
    const std::string log = guard_.log_text();
    for (const char* line : {"Found url using: [accessibility]", "Failed to get url using: [websocket]",
                             "No further grabbers to try",
                             "[grabber:get_extended_info] Caught std::exception for process [chrome]: reader broke",
                             "[grabber:get_extended_info] Caught unknown exception for process [chrome], error not "
                             "available "}) {
        EXPECT_NE(log.find(line), std::string::npos) << line;
    }
}

TEST_F(GrabberTest, AnApplicationThatIsNoBrowserLeavesTheSourceAlone) {
    auto grabber = scripted_grabber();
    settings().set_url_method("websocket");
    settings().set_url_source("chrome: websocket");
    front_.push_sample({77, "notepad.exe", "C:\\notepad.exe", "notes", ""});
    publish_application_name("notepad");
    EXPECT_EQ(grabber->get_extended_info(), std::optional<std::string>(""));
    EXPECT_EQ(settings().get_url_method(), "");
    EXPECT_EQ(settings().get_url_source(), "chrome: websocket");
}

TEST_F(GrabberTest, DomainsWhenFullAddressesAreOff) {
    answers_["websocket"] = "https://docs.site/a/b?c";
    auto grabber = scripted_grabber();
    front_.push_sample({4242, "chrome.exe", "C:\\chrome.exe", "t", ""});
    settings().set_full_urls_enabled(false);
    EXPECT_EQ(grabber->get_extended_info(), std::optional<std::string>("https://docs.site"));

    const struct {
        const char* url;
        bool strip;
        const char* domain;
    } cases[] = {
        {"https://docs.site/a/b", false, "https://docs.site"},
        {"file:///C:/folder/file.txt", false, "file:///C:"},
        {"docs.site/path/page", false, "docs.site"},
        {"docs.site", false, "docs.site"},
        {"https://docs.site/a/b", true, "docs.site"},
        {"https://docs.site", true, "docs.site"},
        {"docs.site/a", true, "docs.site"},
        {"", true, ""},
        {"", false, ""},
    };
    for (const auto& each : cases) EXPECT_EQ(grabber::get_domain(each.url, each.strip), each.domain) << each.url;
}

TEST_F(GrabberTest, TheWhitelistMatchesLowerCasedAddressesAgainstEntriesAsTheyAre) {
    auto grabber = scripted_grabber();
    EXPECT_TRUE(grabber->is_data_whitelisted("https://anything"));
    settings().set_whitelist_enabled(true);
    settings().set_whitelist({"docs"});
    EXPECT_TRUE(grabber->is_data_whitelisted("https://DOCS.SITE/x"));
    EXPECT_FALSE(grabber->is_data_whitelisted("https://other.site"));
    EXPECT_FALSE(grabber->is_data_whitelisted(""));
    settings().set_whitelist({"Docs"});
    EXPECT_FALSE(grabber->is_data_whitelisted("https://DOCS.SITE/x"));
    EXPECT_FALSE(grabber->is_data_whitelisted("https://Docs.site/x"));

    settings().set_whitelist({"docs"});
    front_.push_sample({4242, "chrome.exe", "C:\\chrome.exe", "t", ""});
    answers_["websocket"] = "https://other.site/";
    EXPECT_EQ(grabber->get_extended_info(), std::optional<std::string>("non-whitelisted website"));
    publish_application_name("notepad");
    EXPECT_EQ(grabber->get_extended_info(), std::optional<std::string>("non-whitelisted website"));
    publish_application_name("chrome");
    answers_["websocket"] = "throw";
    settings().set_browser_support(settings().get_browser_support());  // a fresh chain
    EXPECT_EQ(grabber->get_extended_info(), std::optional<std::string>("non-whitelisted website"));
}

class fake_block_list : public block_list_view {
public:
    using service = block_list_view;
    bool blocking_applies() override { return running; }
    bool block_list_empty() override { return entries.empty(); }
    std::vector<std::string> block_list() override {
        ++copies;
        return entries;
    }
    void set_block_list(const std::vector<std::string>& replacement) override { entries = replacement; }
    void clear_block_lists() override {
        entries.clear();
        cleared = true;
    }
    bool running = true;
    bool cleared = false;
    int copies = 0;
    std::vector<std::string> entries{"alpha.site", "beta.site"};
};

TEST_F(GrabberTest, TheUnblockMarkerInAWindowTitleUnblocksDuringAFocusSession) {
    installed<fake_block_list> focus;
    common_grabber::unblock_by_window_title("Page - Wendlow Unblock: ALPHA.SITE/page");
    EXPECT_EQ(focus.entries, std::vector<std::string>{"beta.site"});
    EXPECT_FALSE(focus.cleared);

    // A title without the marker (every record start's case) copies no list.
    focus.copies = 0;
    common_grabber::unblock_by_window_title("Page without the marker alpha.site");
    EXPECT_EQ(focus.entries, std::vector<std::string>{"beta.site"});
    EXPECT_EQ(focus.copies, 0);

    focus.entries = {"alpha.site", "beta.site"};
    common_grabber::unblock_by_window_title("Wendlow Unblock: ALL");
    EXPECT_TRUE(focus.entries.empty());
    EXPECT_TRUE(focus.cleared);

    // No focus session: nothing changes.
    focus.entries = {"alpha.site", "beta.site"};
    focus.cleared = false;
    focus.running = false;
    common_grabber::unblock_by_window_title("Wendlow Unblock: all");
    common_grabber::unblock_by_window_title("Wendlow Unblock: alpha.site");
    EXPECT_EQ(focus.entries, (std::vector<std::string>{"alpha.site", "beta.site"}));
    EXPECT_FALSE(focus.cleared);
}

TEST_F(GrabberTest, WithoutAFocusManagerNothingIsBlocked) {
    common_grabber::unblock_by_window_title("Wendlow Unblock: all");
    EXPECT_FALSE(current_block_list_view().blocking_applies());
    EXPECT_TRUE(current_block_list_view().block_list().empty());
}

}  // namespace
}  // namespace tests
}  // namespace wl
