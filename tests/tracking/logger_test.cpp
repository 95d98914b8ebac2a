// The activities logger: the row threshold, the activity files (names,
// gzip content, never half-written, never overwritten), keeping rows that
// could not be written, and the pruning of the backup folder.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "WLCore/gzip.h"
#include "WLCore/wl_utf8.h"
#include "support/fakes/fake_clock.h"
#include "support/installed.h"
#include "platform/files.h"
#include "support/data_folder_guard.h"
#include "support/gzip_inflate.h"
#include "tracking/activities_manager.h"
#include "tracking/logger.h"
#include "tracking/uuid.h"
#include "support/fakes/fake_random.h"

namespace {

namespace fs = std::filesystem;

constexpr std::int64_t second_ticks = 10000000LL;
constexpr std::int64_t day_ticks = 86400LL * second_ticks;
// 2024-06-01 12:00:00 UTC
constexpr std::int64_t now_ticks = 1717243200LL * second_ticks;

fs::path native(const std::string& utf8) { return wl::platform::system_path(wl::to_wstr(utf8)); }

std::string row(int number) {
    return "app" + std::to_string(number) + ",1.0.0.0,,Title " + std::to_string(number) +
           ",example.com,2024-06-01 10:00:00,2024-06-01 10:00:05,,,,,\r\n";
}

// Eight, four, four, four and twelve lower-case hex digits, the third group
// beginning with "4" and the fourth with 8, 9, a or b, then the extension.
bool is_version_four_name(const std::string& name, const std::string& extension) {
    if (name.size() != 36 + extension.size() || name.substr(36) != extension) return false;
    for (std::size_t i = 0; i < 36; ++i) {
        const char c = name[i];
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != '-') return false;
        } else if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
            return false;
        }
    }
    const char variant = name[19];
    return name[14] == '4' && (variant == '8' || variant == '9' || variant == 'a' || variant == 'b');
}

class LoggerTest : public testing::Test {
protected:
    wl::tests::data_folder_guard folder_;
    wl::tests::scoped_debug_log log_{0xFFFF};
    wl::tests::installed<wl::tests::fake_clock> clock_{now_ticks};
    wl::activities_manager manager_;

    std::string activities() const { return folder_.expected_data_folder() + "/activities"; }
    std::string backups() const { return folder_.expected_data_folder() + "/activities_backup"; }

    // File names in the activities folder, sorted.
    std::vector<std::string> activity_files() const {
        std::vector<std::string> names;
        std::error_code error;
        for (fs::directory_iterator it(native(activities()), error), end; !error && it != end; it.increment(error))
            names.push_back(wl::to_str(wl::platform::wide_path(it->path().filename())));
        std::sort(names.begin(), names.end());
        return names;
    }

    std::string read(const std::string& path) const {
        std::ifstream file(native(path), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }

    // The rows a file holds, whichever form it has.
    std::string content_of(const std::string& name) const {
        const std::string bytes = read(activities() + "/" + name);
        if (name.size() > 4 && name.substr(name.size() - 4) == ".wlc") return bytes;
        bool whole = false;
        std::string text = wl::tests::inflate_gzip(bytes, &whole);
        EXPECT_TRUE(whole) << name << " is not one whole gzip member";
        return text;
    }

    std::size_t pending() {
        std::lock_guard<std::mutex> lock(manager_.mutex);
        return manager_.current_log.size();
    }

    static std::string log_text() { return wl::tests::scoped_debug_log::contents(); }

    void set_age(const std::string& path, std::int64_t age_ticks) {
        std::error_code error;
        ASSERT_TRUE(wl::platform::set_last_write_ticks(wl::to_wstr(path), now_ticks - age_ticks, error))
            << path << ": " << error.message();
    }
};

TEST_F(LoggerTest, NothingPendingWritesNoFileAndSaysSo) {
    wl::logger::write_current_log_to_disk(manager_);
    EXPECT_TRUE(activity_files().empty());
    EXPECT_NE(log_text().find(":256:[logger:write_current_log_to_disk] Current activity log size is 0. No logs to write.\n"),
              std::string::npos)
        << log_text();
}

TEST_F(LoggerTest, TheTenThousandthRowWritesExactlyTenThousandRowsAndTheOneBeforeDoesNot) {
    std::string expected;
    for (int i = 1; i <= 9999; ++i) {
        wl::logger::log(manager_, row(i));
        expected += row(i);
    }
    EXPECT_TRUE(activity_files().empty());
    EXPECT_EQ(pending(), 9999u);
    EXPECT_EQ(log_text().find("current_log is full"), std::string::npos);

    wl::logger::log(manager_, row(10000));
    expected += row(10000);
    const std::vector<std::string> files = activity_files();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].substr(36), ".wlg");
    EXPECT_EQ(pending(), 0u);
    EXPECT_TRUE(content_of(files[0]) == expected) << "the file does not hold the 10000 rows in order";
    EXPECT_NE(log_text().find(
                  ":256:[logger:log] calling write_currenT_log_to_disk because current_log is full.\n"),
              std::string::npos);

    // The next row starts a new batch.
    wl::logger::log(manager_, row(10001));
    EXPECT_EQ(activity_files().size(), 1u);
    EXPECT_EQ(pending(), 1u);
}

TEST_F(LoggerTest, GzipFileInflatesBackToTheJoinedRowsAndNamesItsPath) {
    const std::string rows = row(1) + row(2) + "caf\xC3\xA9,\"quoted, \"\"title\"\"\",\r\n" + row(3);
    wl::logger::log(manager_, row(1));
    wl::logger::log(manager_, row(2));
    wl::logger::log(manager_, "caf\xC3\xA9,\"quoted, \"\"title\"\"\",\r\n");
    wl::logger::log(manager_, row(3));
    wl::logger::write_current_log_to_disk(manager_);
    const std::vector<std::string> files = activity_files();
    ASSERT_EQ(files.size(), 1u);
    ASSERT_EQ(files[0].size(), 40u);
    EXPECT_EQ(files[0].substr(36), ".wlg");
    const std::string bytes = read(activities() + "/" + files[0]);
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0x1F);
    EXPECT_EQ(static_cast<unsigned char>(bytes[1]), 0x8B);
    EXPECT_EQ(content_of(files[0]), rows);
    EXPECT_EQ(pending(), 0u);

    const std::string uuid = files[0].substr(0, 36);
    const std::string tag = ":256:[logger::write_csv_string_to_wl_activities_file] ";
    const std::string text = log_text();
    EXPECT_NE(text.find(tag + "Generated UUID: " + uuid + "\n"), std::string::npos) << text;
    EXPECT_NE(text.find(tag + "Activity Filename: " + files[0] + "\n"), std::string::npos) << text;
    EXPECT_NE(text.find(tag + "Activity Path: " + activities() + "/" + files[0] + "\n"), std::string::npos) << text;
}

TEST_F(LoggerTest, TextThatDoesNotCompressIntoTwiceItsLengthIsStoredPlain) {
    ASSERT_TRUE(wl::logger::write_csv_string_to_wl_activities_file("x\r\n"));
    const std::vector<std::string> files = activity_files();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].substr(36), ".wlc");
    EXPECT_EQ(read(activities() + "/" + files[0]), "x\r\n");
}

TEST_F(LoggerTest, FileNamesAreRandomVersionFourUuidsAndNeverRepeat) {
    for (int batch = 0; batch < 20; ++batch) {
        wl::logger::log(manager_, row(batch));
        wl::logger::write_current_log_to_disk(manager_);
    }
    const std::vector<std::string> files = activity_files();
    ASSERT_EQ(files.size(), 20u);
    std::set<std::string> unique(files.begin(), files.end());
    EXPECT_EQ(unique.size(), 20u);
    for (const std::string& name : files) EXPECT_TRUE(is_version_four_name(name, ".wlg")) << name;
}

TEST_F(LoggerTest, NoTemporaryFileIsLeftAndOnlyActivityFilesAppear) {
    for (int batch = 0; batch < 3; ++batch) {
        wl::logger::log(manager_, row(batch));
        wl::logger::write_current_log_to_disk(manager_);
    }
    ASSERT_TRUE(wl::logger::write_csv_string_to_wl_activities_file("y\r\n"));
    const std::vector<std::string> files = activity_files();
    ASSERT_EQ(files.size(), 4u);
    for (const std::string& name : files) {
        const std::string extension = name.substr(name.size() - 4);
        EXPECT_TRUE(extension == ".wlg" || extension == ".wlc") << name;
    }
}

TEST_F(LoggerTest, AnExistingFileOfTheSameNameIsNeverOverwritten) {
    const std::string taken = "0a1b2c3d-0000-4000-8000-00000000aaaa";
    const std::string taken_while_written = "0a1b2c3d-0000-4000-8000-00000000bbbb";
    folder_.temp().write_file("Wendlow/activities/" + taken + ".wlg", "someone else's file");
    folder_.temp().write_file("Wendlow/activities/" + taken_while_written + ".wlg.tmp", "another temporary file");
    wl::tests::installed<wl::tests::fake_random> random;
    random.queue({0x0a, 0x1b, 0x2c, 0x3d, 0, 0, 0x40, 0, 0x80, 0, 0, 0, 0, 0, 0xaa, 0xaa});
    random.queue({0x0a, 0x1b, 0x2c, 0x3d, 0, 0, 0x40, 0, 0x80, 0, 0, 0, 0, 0, 0xbb, 0xbb});

    wl::logger::log(manager_, row(1));
    wl::logger::write_current_log_to_disk(manager_);

    EXPECT_EQ(read(activities() + "/" + taken + ".wlg"), "someone else's file");
    EXPECT_EQ(read(activities() + "/" + taken_while_written + ".wlg.tmp"), "another temporary file");
    const std::vector<std::string> files = activity_files();
    ASSERT_EQ(files.size(), 3u);
    std::vector<std::string> fresh;
    for (const std::string& name : files)
        if (name.rfind("0a1b2c3d-", 0) != 0) fresh.push_back(name);
    ASSERT_EQ(fresh.size(), 1u);
    EXPECT_EQ(content_of(fresh[0]), row(1));
    EXPECT_EQ(pending(), 0u);
}

// A killed write leaves a complete or a cut temporary file: the complete one
// takes its final name (the uploader takes it once), any other is kept aside
// under a name nothing uploads or deletes.
TEST_F(LoggerTest, StrandedTemporaryFilesOfWholeRowsAreRecoveredAndOthersKeptAside) {
    const std::string rows = row(1) + row(2);
    std::vector<char> buffer(rows.size() * 2);
    std::size_t size = buffer.size();
    ASSERT_TRUE(wl::compress_string_gzip(rows, buffer.data(), size));
    const std::string gzipped(buffer.data(), size);
    std::vector<char> cut_rows_buffer(rows.size() * 2);
    std::size_t cut_rows_size = cut_rows_buffer.size();
    ASSERT_TRUE(wl::compress_string_gzip(rows.substr(0, rows.size() - 5), cut_rows_buffer.data(), cut_rows_size));
    const struct {
        std::string uuid;
        std::string extension;
        std::string bytes;
        bool recovered;
    } cases[] = {
        {"0a1b2c3d-0000-4000-8000-000000000001", ".wlg", gzipped, true},
        {"0a1b2c3d-0000-4000-8000-000000000002", ".wlc", rows, true},
        // The gzip member cut short, or with bytes after it.
        {"0a1b2c3d-0000-4000-8000-000000000003", ".wlg", gzipped.substr(0, gzipped.size() - 3), false},
        {"0a1b2c3d-0000-4000-8000-000000000004", ".wlg", gzipped + "x", false},
        // Whole gzip of a last row that ends in the middle.
        {"0a1b2c3d-0000-4000-8000-000000000005", ".wlg", std::string(cut_rows_buffer.data(), cut_rows_size), false},
        {"0a1b2c3d-0000-4000-8000-000000000006", ".wlc", rows.substr(0, rows.size() - 1), false},
        {"0a1b2c3d-0000-4000-8000-000000000007", ".wlc", "", false},
    };
    for (const auto& one : cases)
        folder_.temp().write_file("Wendlow/activities/" + one.uuid + one.extension + ".tmp", one.bytes);
    // Not an activity file's temporary name: never touched.
    folder_.temp().write_file("Wendlow/activities/other.tmp", "other");

    wl::logger::recover_stranded_files();

    for (const auto& one : cases) {
        const std::string name = one.uuid + one.extension;
        EXPECT_FALSE(folder_.temp().exists("Wendlow/activities/" + name + ".tmp")) << name;
        const std::string kept = one.recovered ? name : name + ".damaged";
        EXPECT_TRUE(folder_.temp().exists("Wendlow/activities/" + kept)) << kept;
        EXPECT_EQ(one.bytes, read(activities() + "/" + kept)) << kept << " changed";
        if (!one.recovered) {
            EXPECT_FALSE(folder_.temp().exists("Wendlow/activities/" + name)) << name;
        }
    }
    EXPECT_EQ("other", read(activities() + "/other.tmp"));
    EXPECT_NE(log_text().find("does not hold whole rows; kept aside"), std::string::npos);

    // A second run finds nothing more to do.
    const std::vector<std::string> before = activity_files();
    wl::logger::recover_stranded_files();
    EXPECT_EQ(before, activity_files());
}

TEST_F(LoggerTest, RecoveryWithoutAUsableActivitiesFolderLogsAndNeverThrows) {
    folder_.temp().write_file("Wendlow/activities", "not a folder");
    EXPECT_NO_THROW(wl::logger::recover_stranded_files());
}

TEST_F(LoggerTest, RowsOfAFileThatCannotBeWrittenStayPendingInOrderForTheNextWrite) {
    // A file where the activities folder should be: nothing can be made inside.
    folder_.temp().write_file("Wendlow/activities", "not a folder");
    wl::logger::log(manager_, row(1));
    wl::logger::log(manager_, row(2));
    wl::logger::write_current_log_to_disk(manager_);
    EXPECT_EQ(pending(), 2u);
    EXPECT_NE(log_text().find(":2:[logger:write_current_log_to_disk] The activity file could not be written; keeping 2 "
                              "rows for the next write.\n"),
              std::string::npos)
        << log_text();

    // Once the folder works again the kept rows come first, then the new one.
    std::error_code error;
    fs::remove(native(activities()), error);
    ASSERT_FALSE(error) << error.message();
    wl::logger::log(manager_, row(3));
    wl::logger::write_current_log_to_disk(manager_);
    const std::vector<std::string> files = activity_files();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(content_of(files[0]), row(1) + row(2) + row(3));
    EXPECT_EQ(pending(), 0u);
}

TEST_F(LoggerTest, FullLogThatCannotBeWrittenKeepsEveryRow) {
    folder_.temp().write_file("Wendlow/activities", "not a folder");
    for (int i = 1; i <= 10001; ++i) wl::logger::log(manager_, row(i));
    EXPECT_EQ(pending(), 10001u);
    std::lock_guard<std::mutex> lock(manager_.mutex);
    EXPECT_EQ(manager_.current_log.front(), row(1));
    EXPECT_EQ(manager_.current_log.back(), row(10001));
}

TEST(LoggerFolderTest, ActivitiesFolderThatCannotBeMadeThrowsAndKeepsTheRows) {
    // The data folder itself is a file, so its sub-folders cannot be made
    // (and the debug log has nowhere to go either).
    wl::tests::data_folder_guard folder;
    folder.temp().write_file("Wendlow", "not a folder");
    wl::activities_manager manager;
    wl::logger::log(manager, row(1));
    wl::logger::log(manager, row(2));
    EXPECT_THROW(wl::logger::write_current_log_to_disk(manager), fs::filesystem_error);
    std::lock_guard<std::mutex> lock(manager.mutex);
    ASSERT_EQ(manager.current_log.size(), 2u);
    EXPECT_EQ(manager.current_log[0], row(1));
    EXPECT_EQ(manager.current_log[1], row(2));
}

TEST(UuidTest, VersionAndVariantBitsAreStampedWhateverTheRandomBytes) {
    struct row {
        wl::uuid_bytes bytes;
        const char* expected;
    };
    const row rows[] = {
        {{}, "00000000-0000-4000-8000-000000000000"},
        {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
         "ffffffff-ffff-4fff-bfff-ffffffffffff"},
        {{0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF, 0x0F, 0x1E, 0x2D, 0x3C, 0x4B, 0x5A, 0x69, 0x78},
         "01234567-89ab-4def-8f1e-2d3c4b5a6978"},
    };
    for (const row& item : rows) EXPECT_EQ(wl::format_uuid_v4(item.bytes), item.expected);
}

// All 128 bits are the source's own, asked for in one piece per name: a
// generator seeded from the source would give other bytes than it gave.
TEST(UuidTest, EveryByteComesFromTheRandomSource) {
    wl::tests::installed<wl::tests::fake_random> random;
    const wl::uuid_bytes first = wl::random_uuid_bytes();
    const wl::uuid_bytes second = wl::random_uuid_bytes();
    for (std::size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(first[i], i) << i;
        EXPECT_EQ(second[i], 16 + i) << i;
    }
    EXPECT_EQ(random.asked(), (std::vector<std::size_t>{16, 16}));
    EXPECT_EQ(wl::random_uuid_v4(), "20212223-2425-4627-a829-2a2b2c2d2e2f");
}

TEST(UuidTest, RandomBytesDifferFromCallToCall) {
    std::set<wl::uuid_bytes> seen;
    for (int i = 0; i < 64; ++i) seen.insert(wl::random_uuid_bytes());
    EXPECT_EQ(seen.size(), 64u);
}

class PruneBackupsTest : public LoggerTest {
protected:
    std::string backup(const std::string& name, std::int64_t age_ticks) {
        folder_.temp().write_file("Wendlow/activities_backup/" + name, "rows");
        const std::string path = backups() + "/" + name;
        set_age(path, age_ticks);
        return path;
    }
    bool exists(const std::string& path) const {
        std::error_code error;
        return fs::exists(native(path), error);
    }
};

TEST_F(PruneBackupsTest, BoundaryIsSevenDaysAndOneSecond) {
    struct row {
        const char* name;
        std::int64_t age;
        bool kept;
    };
    const std::int64_t limit = 7 * day_ticks + second_ticks;
    const row rows[] = {
        {"a.wlg", 7 * day_ticks, true},
        {"b.wlc", 7 * day_ticks, true},
        {"c.wlg", limit - 1, true},
        {"d.wlg", limit, false},
        {"e.wlc", limit, false},
        {"f.wlg", 30 * day_ticks, false},
        {"g.wlg", 0, true},
    };
    std::vector<std::string> paths;
    for (const row& item : rows) paths.push_back(backup(item.name, item.age));

    wl::logger::prune_backups(manager_);
    for (std::size_t i = 0; i < paths.size(); ++i) EXPECT_EQ(exists(paths[i]), rows[i].kept) << rows[i].name;
    const std::string text = log_text();
    EXPECT_NE(text.find(":256:[logger::prune_backups]\n"), std::string::npos) << text;
    EXPECT_NE(text.find(":256:[logger::prune_backups]" + paths[3] + "  is older than 7 days, deleting\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find(paths[0] + "  is older"), std::string::npos) << text;
}

TEST_F(PruneBackupsTest, OtherExtensionsAndFoldersStayAtAnyAge) {
    const std::int64_t old = 60 * day_ticks;
    const std::string text_file = backup("notes.txt", old);
    const std::string capitals = backup("upper.WLG", old);
    const std::string no_extension = backup("wlg", old);
    const std::string temporary = backup("x.wlg.tmp", old);
    folder_.temp().make_folder("Wendlow/activities_backup/folder.wlg");
    const std::string folder = backups() + "/folder.wlg";
    set_age(folder, old);

    wl::logger::prune_backups(manager_);
    for (const std::string& path : {text_file, capitals, no_extension, temporary, folder})
        EXPECT_TRUE(exists(path)) << path;
}

TEST_F(PruneBackupsTest, LooksAtMostOnceAnHourAndAlwaysTheFirstTime) {
    const std::int64_t old = 8 * day_ticks;
    const std::string first = backup("first.wlg", old);
    wl::logger::prune_backups(manager_);  // the first call of a run always prunes
    EXPECT_FALSE(exists(first));

    const std::string second = backup("second.wlg", old);
    clock_.advance_ticks(36000000000LL - 1);  // an hour less one tick
    wl::logger::prune_backups(manager_);
    EXPECT_TRUE(exists(second));
    EXPECT_NE(log_text().find(":128:[logger::prune_backups] It has been less than 1 hours since last prune, waiting.\n"),
              std::string::npos)
        << log_text();

    clock_.advance_ticks(1);  // exactly an hour since the last look
    wl::logger::prune_backups(manager_);
    EXPECT_FALSE(exists(second));
}

TEST_F(PruneBackupsTest, MissingBackupFolderIsMadeAndNothingFails) {
    EXPECT_NO_THROW(wl::logger::prune_backups(manager_));
    EXPECT_TRUE(exists(backups()));
}

}  // namespace
