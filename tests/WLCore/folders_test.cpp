#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "WLCore/filesystem.h"
#include "WLCore/folders.h"
#include "WLCore/wl_utf8.h"
#include "support/fakes/fake_known_folders.h"
#include "support/installed.h"
#include "support/data_folder_guard.h"

namespace {

using wl::tests::data_folder_guard;

// "Données – 🔥"
const std::string unicode_folder = "Donn\xC3\xA9" "es \xE2\x80\x93 \xF0\x9F\x94\xA5";

TEST(DataFolderTest, IsTheUnicodeKnownFolderInUtf8WithOurName) {
    data_folder_guard data(unicode_folder);
    EXPECT_EQ(wl::data_folder(), data.temp().path() + "/" + unicode_folder + "/Wendlow");
    EXPECT_FALSE(data.temp().exists(unicode_folder + "/Wendlow"));  // never made on its own
}

TEST(DataFolderTest, BackslashesOfTheSystemBecomeSlashes) {
    wl::tests::installed<wl::tests::fake_known_folders> folders(wl::to_wstr("C:\\Users\\Zo\xC3\xAB\\AppData\\Local"));
    EXPECT_EQ(wl::data_folder(), "C:/Users/Zo\xC3\xAB/AppData/Local/Wendlow");
    EXPECT_EQ(wl::debug_log_path(), "C:/Users/Zo\xC3\xAB/AppData/Local/Wendlow/log/debug_log.txt");
}

TEST(DataFolderTest, NoKnownFolderGivesOurNameAtTheRoot) {
    wl::tests::installed<wl::tests::fake_known_folders> folders{wl::wide_string()};
    EXPECT_EQ(wl::data_folder(), "/Wendlow");
}

TEST(DataFolderTest, SubFoldersAreMadeWithTheirParents) {
    struct folder_case {
        std::string (*function)();
        const char* relative;
    };
    const folder_case cases[] = {
        {&wl::activities_folder, "Wendlow/activities"},
        {&wl::activities_backup_folder, "Wendlow/activities_backup"},
        {&wl::assistant_cache_folder, "Wendlow/wlx"},
        {&wl::assistant_assets_folder, "Wendlow/wlx/assets"},
    };
    for (const folder_case& c : cases) {
        data_folder_guard data(unicode_folder);
        ASSERT_FALSE(data.temp().exists(unicode_folder + "/Wendlow"));
        EXPECT_EQ(c.function(), data.local_application_data() + "/" + c.relative);
        EXPECT_TRUE(data.temp().exists(unicode_folder + "/" + c.relative)) << c.relative;
        EXPECT_EQ(c.function(), data.local_application_data() + "/" + c.relative);  // again: nothing changes
    }
}

TEST(DataFolderTest, DebugLogPathCreatesNothing) {
    data_folder_guard data;
    EXPECT_EQ(wl::debug_log_path(), data.expected_data_folder() + "/log/debug_log.txt");
    EXPECT_FALSE(data.temp().exists("Wendlow"));
}

TEST(DataFolderTest, SubFolderThatCannotBeMadeThrows) {
    data_folder_guard data;
    data.temp().write_file("Wendlow", "a file where the data folder should be");
    EXPECT_THROW(wl::activities_folder(), std::filesystem::filesystem_error);
    EXPECT_THROW(wl::assistant_assets_folder(), std::filesystem::filesystem_error);
}

TEST(DataFolderTest, ThreadsMakingTheSameFolderAllSucceed) {
    data_folder_guard data;
    constexpr int threads = 8;
    std::atomic<int> failures{0};
    std::vector<std::thread> makers;
    for (int t = 0; t < threads; ++t) {
        makers.emplace_back([&failures] {
            try {
                wl::assistant_assets_folder();
                wl::activities_folder();
            } catch (const std::exception&) {
                ++failures;
            }
        });
    }
    for (std::thread& maker : makers) maker.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_TRUE(data.temp().exists("Wendlow/wlx/assets"));
    EXPECT_TRUE(data.temp().exists("Wendlow/activities"));
}

TEST(ProgramFolderTest, HoldsThisTestProgramAndUsesSlashes) {
    const std::string folder = wl::program_folder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.find('\\'), std::string::npos);
    EXPECT_NE(folder.back(), '/');
#ifdef _WIN32
    EXPECT_TRUE(wl::filesystem::is_regular_file(folder + "/core_tests.exe")) << folder;
#else
    EXPECT_TRUE(wl::filesystem::is_regular_file(folder + "/core_tests")) << folder;
#endif
}

}  // namespace
