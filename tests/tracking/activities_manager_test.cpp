// The shared pending rows: a scanning thread appends while a pushing thread
// takes batches, and every row ends up in exactly one file, in order.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "WLCore/wl_utf8.h"
#include "support/fakes/fake_clock.h"
#include "support/installed.h"
#include "platform/files.h"
#include "support/data_folder_guard.h"
#include "support/gzip_inflate.h"
#include "tracking/activities_manager.h"
#include "tracking/logger.h"

namespace {

namespace fs = std::filesystem;

fs::path native(const std::string& utf8) { return wl::platform::system_path(wl::to_wstr(utf8)); }

TEST(ActivitiesManagerTest, StartsWithNoRowsAndNoPrune) {
    wl::activities_manager manager;
    EXPECT_EQ(manager.pending_rows(), 0u);
    EXPECT_EQ(manager.last_prune_time, 0);
}

TEST(ActivitiesManagerTest, RowsAppendedWhileBatchesAreTakenEachLandInExactlyOneFile) {
    wl::tests::data_folder_guard folder;
    wl::tests::scoped_debug_log log;
    wl::tests::installed<wl::tests::fake_clock> clock(1717243200LL * 10000000LL);
    wl::activities_manager manager;

    constexpr int rows = 3000;
    std::atomic<bool> appending{true};
    std::thread scanner([&] {
        for (int i = 0; i < rows; ++i) wl::logger::log(manager, "row " + std::to_string(i) + "\r\n");
        appending = false;
    });
    int batches = 0;
    while (appending.load() && batches < 100000) {
        wl::logger::write_current_log_to_disk(manager);
        ++batches;
    }
    scanner.join();
    wl::logger::write_current_log_to_disk(manager);
    EXPECT_EQ(manager.pending_rows(), 0u);

    // Gather every file's rows; each file's rows must be consecutive.
    std::vector<int> seen;
    std::error_code error;
    const std::string activities = folder.expected_data_folder() + "/activities";
    for (fs::directory_iterator it(native(activities), error), end; !error && it != end; it.increment(error)) {
        std::ifstream file(it->path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        const std::string name = it->path().filename().string();
        const std::string text = name.substr(name.size() - 4) == ".wlg" ? wl::tests::inflate_gzip(bytes) : bytes;
        std::vector<int> in_file;
        for (std::size_t at = 0; at < text.size();) {
            const std::size_t end_of_row = text.find("\r\n", at);
            ASSERT_NE(end_of_row, std::string::npos) << name;
            in_file.push_back(std::stoi(text.substr(at + 4, end_of_row - at - 4)));
            at = end_of_row + 2;
        }
        for (std::size_t i = 1; i < in_file.size(); ++i) EXPECT_EQ(in_file[i], in_file[i - 1] + 1) << name;
        seen.insert(seen.end(), in_file.begin(), in_file.end());
    }
    ASSERT_FALSE(error) << error.message();
    std::sort(seen.begin(), seen.end());
    ASSERT_EQ(seen.size(), static_cast<std::size_t>(rows));
    for (int i = 0; i < rows; ++i) EXPECT_EQ(seen[i], i);
}

}  // namespace
