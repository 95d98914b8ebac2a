#include <gtest/gtest.h>

#if defined(__linux__)
#include <sys/inotify.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "WLCore/filesystem.h"
#include "WLCore/folders.h"
#include "network/request.h"
#include "support/network_fixture.h"
#include "support/recording_ui.h"
#include "support/temp_folder.h"
#include "tracking/assistant_resources.h"
#include "tracking/webview_cache_manager.h"

namespace {

using namespace wl;

class WebviewCacheManagerTest : public tests::network_test {
protected:
    void SetUp() override {
        network_test::SetUp();
        ui = std::make_unique<tests::installed_ui<tests::recording_ui>>();
    }
    void TearDown() override {
        ui.reset();
        network_test::TearDown();
    }

    static std::string page_path() { return assistant_cache_folder() + "/wlx.html"; }
    static std::string font_path() { return assistant_assets_folder() + "/fa-solid-900.woff2"; }
    static std::string read(const std::string& path) {
        std::vector<char> bytes;
        load_raw_contents(path, bytes);
        return std::string(bytes.begin(), bytes.end());
    }
    static void write(const std::string& path, const std::string& text) {
        filesystem::ofstream file(path, std::ios::binary | std::ios::trunc);
        file << text;
    }
    // How many reloads of the Assistant the UI thread would see.
    int reloads() {
        int count = 0;
        for (ui_event event = ui->pop_event(); event.kind != UI_EVENT_NONE; event = ui->pop_event()) {
            if (event.kind == UI_EVENT_REFRESH_ASSISTANT) ++count;
        }
        return count;
    }

    std::unique_ptr<tests::installed_ui<tests::recording_ui>> ui;
};

TEST_F(WebviewCacheManagerTest, TheBuiltInFilesAreAPageAndAWoff2Font) {
    const std::string page = resources::builtin_assistant_page();
    EXPECT_EQ(page.compare(0, 15, "<!doctype html>"), 0);
    EXPECT_EQ(page.find('\0'), std::string::npos);
    EXPECT_EQ(page.find("http://"), std::string::npos) << "the built-in page names no outside address";
    EXPECT_EQ(page.find("https://"), std::string::npos);
    EXPECT_NE(page.find("assistant_ready"), std::string::npos);
    const std::string font = resources::builtin_assistant_font();
    ASSERT_GT(font.size(), 1000u);
    EXPECT_EQ(font.compare(0, 4, "wOF2"), 0);
}

TEST_F(WebviewCacheManagerTest, ARefreshPutsTheDownloadedPageInPlaceAndQueuesOneReload) {
    log_level(0x2 | 0x40);
    write(page_path(), "old page");
    mock().script("GET", "/qk_client", tests::mock_reply::text("<!doctype html><p>new</p>", 200, "text/html"));
    EXPECT_TRUE(WebviewCacheManager::refreshLocalAssistantCache());
    EXPECT_EQ(read(page_path()), "<!doctype html><p>new</p>");
    EXPECT_FALSE(filesystem::file_exists(page_path() + "_tmp"));
    EXPECT_EQ(reloads(), 1);
    const auto sent = mock().requests();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].header("Authorization"), "Bearer: data-key-1");
    EXPECT_TRUE(logged("[WebviewCacheManager::refreshLocalAssistantCache] successfully cached wlx webview"));
}

TEST_F(WebviewCacheManagerTest, AFailedOrEmptyDownloadKeepsThePageAndQueuesNoReload) {
    struct row {
        const char* name;
        tests::mock_reply reply;
    };
    tests::mock_reply cut;
    cut.drop_connection = true;
    const row rows[] = {
        {"not 200", tests::mock_reply::text("<!doctype html>error page", 500, "text/html")},
        {"200 but empty", tests::mock_reply::text("", 200, "text/html")},
        {"no answer", cut},
    };
    for (const row& r : rows) {
        write(page_path(), "the page in place");
        mock().reset();
        mock().script("GET", "/qk_client", r.reply);
        EXPECT_FALSE(WebviewCacheManager::refreshLocalAssistantCache()) << r.name;
        EXPECT_EQ(read(page_path()), "the page in place") << r.name;
        EXPECT_EQ(reloads(), 0) << r.name;
    }
}

TEST_F(WebviewCacheManagerTest, InstallWritesOnlyWhatIsMissingAndResetRestoresThePage) {
    WebviewCacheManager::installBundledIfMissing();
    EXPECT_EQ(read(page_path()), resources::builtin_assistant_page());
    EXPECT_EQ(read(font_path()), resources::builtin_assistant_font());

    write(page_path(), "downloaded page");
    filesystem::remove_file(font_path());
    WebviewCacheManager::installBundledIfMissing();
    EXPECT_EQ(read(page_path()), "downloaded page") << "an existing page is never replaced";
    EXPECT_EQ(read(font_path()), resources::builtin_assistant_font());

    write(font_path(), "a font of its own");
    WebviewCacheManager::resetAssistantCacheToBundled();
    EXPECT_EQ(read(page_path()), resources::builtin_assistant_page());
    EXPECT_EQ(read(font_path()), "a font of its own") << "reset leaves the font";
    EXPECT_TRUE(mock().requests().empty()) << "neither makes a web call";
}

TEST_F(WebviewCacheManagerTest, AtStartTheDownloadGetsAnOrdinaryCallsLimitAndOnAWorkerASlowLinesOne) {
    // An ordinary call may take a second here; the page stalls for longer.
    network::request_limits ordinary = network::current_request_limits();
    ordinary.total_time = std::chrono::milliseconds(1000);
    const tests::scoped_request_limits shortened(ordinary);
    tests::mock_reply slow = tests::mock_reply::text("<!doctype html><title>new</title>" + std::string(2000, ' '));
    slow.stall_after_bytes = 100;
    slow.stall_seconds = 2.5;
    mock().script("GET", "/qk_client", slow);
    write(page_path(), "old page");

    EXPECT_FALSE(WebviewCacheManager::refreshLocalAssistantCache(WebviewCacheManager::download_limit::ordinary_call));
    EXPECT_EQ(read(page_path()), "old page");
    EXPECT_EQ(reloads(), 0);

    EXPECT_TRUE(WebviewCacheManager::refreshLocalAssistantCache());
    EXPECT_EQ(read(page_path()).compare(0, 33, "<!doctype html><title>new</title>"), 0);
    EXPECT_EQ(reloads(), 1);
}

#if defined(__linux__)
TEST_F(WebviewCacheManagerTest, TheNewPageReplacesTheOldInOneStepSoThereIsAlwaysAPage) {
    write(page_path(), "old page");
    // What happens to the page's name while the refresh runs.
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, assistant_cache_folder().c_str(), IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO), 0);
    ASSERT_TRUE(WebviewCacheManager::refreshLocalAssistantCache());
    std::vector<std::string> seen;
    alignas(inotify_event) char buffer[4096];
    for (ssize_t got = ::read(watch, buffer, sizeof buffer); got > 0; got = ::read(watch, buffer, sizeof buffer)) {
        for (char* at = buffer; at < buffer + got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(at);
            const std::string name = event->len ? event->name : "";
            if (event->mask & IN_DELETE) seen.push_back("deleted " + name);
            if (event->mask & IN_MOVED_FROM) seen.push_back("moved from " + name);
            if (event->mask & IN_MOVED_TO) seen.push_back("moved to " + name);
            at += sizeof(inotify_event) + event->len;
        }
    }
    ::close(watch);
    // The old page's name is never let go: the new page is moved over it.
    EXPECT_EQ(std::count(seen.begin(), seen.end(), "deleted wlx.html"), 0) << testing::PrintToString(seen);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), "moved from wlx.html"), 0);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), "moved to wlx.html");
}
#endif

}  // namespace
