#include <gtest/gtest.h>

#if defined(_WIN32)
#include <windows.h>
#endif

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "WLCore/filesystem.h"
#include "WLCore/wl_utf8.h"
#include "platform/files.h"
#include "support/data_folder_guard.h"
#include "support/temp_folder.h"

namespace {

using wl::tests::temp_folder;
namespace wfs = wl::filesystem;
namespace fs = std::filesystem;

// A name with a two-byte, a three-byte and a four-byte character.
const std::string unicode_name = "caf\xC3\xA9 \xE2\x80\x93 \xF0\x9F\x94\xA5";

// What the filesystem error must carry: the operation's name (in its text:
// the rest of the text differs between standard libraries), the system's
// error and the path.
template <typename Operation>
fs::filesystem_error caught_error(Operation operation) {
    try {
        operation();
    } catch (const fs::filesystem_error& error) {
        return error;
    }
    ADD_FAILURE() << "no filesystem_error";
    return fs::filesystem_error("none", std::error_code());
}

void expect_names_operation(const fs::filesystem_error& error, const std::string& operation) {
    EXPECT_NE(std::string(error.what()).find(operation), std::string::npos) << error.what();
    EXPECT_TRUE(static_cast<bool>(error.code()));
}

std::vector<std::string> sorted(std::vector<std::string> list) {
    std::sort(list.begin(), list.end());
    return list;
}

struct name_case {
    const char* path;
    const char* expected;
};

TEST(FileNamePartTest, TakesTheTextAfterTheLastSlash) {
    const name_case cases[] = {
        {"C:/data/activities/x.wlg", "x.wlg"},
        {"x.wlg", "x.wlg"},
        {"C:/data/activities/", ""},
        {"", ""},
        {"/a.b/c", "c"},
    };
    for (const name_case& c : cases) {
        EXPECT_EQ(wfs::file_name_part(c.path), c.expected) << c.path;
    }
}

TEST(FileExtensionTest, TakesTheTextFromTheLastDotOfTheWholeText) {
    const name_case cases[] = {
        {"x.wlg", ".wlg"},
        {"archive.tar.gz", ".gz"},
        {"noext", ""},
        {".", ""},
        {"..", ""},
        {".hidden", ".hidden"},
        {"C:/a.b/noext", ".b/noext"},  // the dot of a folder name counts
        {"C:/data/activities/x.wlc", ".wlc"},
        {"", ""},
    };
    for (const name_case& c : cases) {
        EXPECT_EQ(wfs::file_extension(c.path), c.expected) << c.path;
    }
}

TEST(FileStreamTest, WritesAndReadsAFileWithAUnicodeName) {
    temp_folder folder;
    const std::string path = folder.file(unicode_name + ".txt");
    {
        wfs::ofstream out(path, std::ios_base::binary);
        ASSERT_TRUE(out.is_open());
        out << "first line\n";
    }
    EXPECT_EQ(folder.read_file(unicode_name + ".txt"), "first line\n");

    wfs::ifstream in(path, std::ios_base::binary);
    ASSERT_TRUE(in.is_open());
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "first line");
}

TEST(FileStreamTest, BinaryAloneTruncatesAndAppendKeeps) {
    temp_folder folder;
    folder.write_file("f.bin", "old contents that are long");
    {
        wfs::ofstream out(folder.file("f.bin"), std::ios_base::binary);
        out << "new";
    }
    EXPECT_EQ(folder.read_file("f.bin"), "new");
    {
        wfs::ofstream out(folder.file("f.bin"), std::ios_base::app | std::ios_base::binary);
        out << "+more";
    }
    EXPECT_EQ(folder.read_file("f.bin"), "new+more");
    {
        wfs::ofstream out(folder.file("f.bin"), std::ios_base::trunc | std::ios_base::binary);
    }
    EXPECT_EQ(folder.read_file("f.bin"), "");
}

TEST(FileStreamTest, BidirectionalStreamAlwaysReadsBytesUnchanged) {
    temp_folder folder;
    const std::string bytes("a\r\nb\0c\r\n", 8);
    folder.write_file(unicode_name, bytes);
    wfs::fstream file(folder.file(unicode_name));
    ASSERT_TRUE(file.is_open());
    const std::string read((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_EQ(read, bytes);  // no line-end translation, NUL kept
}

TEST(FileStreamTest, FailedOpenIsAFailedStateAndNoException) {
    temp_folder folder;
    const std::string in_missing_folder = folder.file("missing/f.txt");
    EXPECT_NO_THROW({
        wfs::ofstream out(in_missing_folder, std::ios_base::binary);
        EXPECT_FALSE(out.is_open());
        EXPECT_TRUE(out.fail());
    });
    wfs::ifstream in(folder.file("nothing.txt"), std::ios_base::binary);
    EXPECT_FALSE(in.is_open());
    EXPECT_TRUE(in.fail());
    wfs::fstream both(folder.file("nothing.txt"));
    EXPECT_FALSE(both.is_open());
    EXPECT_TRUE(both.fail());
    EXPECT_FALSE(folder.exists("missing"));
}

TEST(EnsureDirectoryTest, CreatesEveryMissingParentAndThenDoesNothing) {
    temp_folder folder;
    const std::string deep = folder.file("a/" + unicode_name + "/c");
    wfs::ensure_directory(deep);
    EXPECT_TRUE(fs::is_directory(wl::platform::system_path(wl::to_wstr(deep))));
    folder.write_file("a/" + unicode_name + "/c/keep.txt", "x");
    EXPECT_NO_THROW(wfs::ensure_directory(deep));
    EXPECT_EQ(folder.read_file("a/" + unicode_name + "/c/keep.txt"), "x");
}

TEST(EnsureDirectoryTest, LeavesAFileAtThePathAlone) {
    temp_folder folder;
    folder.write_file("plain", "contents");
    EXPECT_NO_THROW(wfs::ensure_directory(folder.file("plain")));
    EXPECT_TRUE(wfs::is_regular_file(folder.file("plain")));
    EXPECT_EQ(folder.read_file("plain"), "contents");
}

TEST(EnsureDirectoryTest, FailedCreationThrowsTheFilesystemError) {
    temp_folder folder;
    folder.write_file("plain", "contents");
    const std::string below_file = folder.file("plain/sub");
    const fs::filesystem_error error = caught_error([&] { wfs::ensure_directory(below_file); });
    expect_names_operation(error, "create_directories");
    EXPECT_EQ(wl::platform::wide_path(error.path1()), wl::to_wstr(below_file));
}

TEST(FileStatusTest, TellsFilesFoldersAndMissingPaths) {
    temp_folder folder;
    folder.write_file("file.txt", "x");
    folder.make_folder("folder");
    struct status_case {
        std::string relative;
        bool exists;
        bool regular;
    };
    const status_case cases[] = {
        {"file.txt", true, true},
        {"folder", true, false},
        {"missing", false, false},
        {"missing/below", false, false},
        {"file.txt/below", false, false},  // a file where a folder should be
        {unicode_name, false, false},
    };
    for (const status_case& c : cases) {
        EXPECT_EQ(wfs::file_exists(folder.file(c.relative)), c.exists) << c.relative;
        EXPECT_EQ(wfs::is_regular_file(folder.file(c.relative)), c.regular) << c.relative;
    }
    folder.write_file(unicode_name, "y");
    EXPECT_TRUE(wfs::file_exists(folder.file(unicode_name)));
    EXPECT_TRUE(wfs::is_regular_file(folder.file(unicode_name)));
}

TEST(FileStatusTest, QueryThatFailsForAnotherReasonThrows) {
#ifdef _WIN32
    GTEST_SKIP() << "the Windows run-time reports every failed status query as not found";
#endif
    temp_folder folder;
    // A name longer than any file system allows fails the status query with
    // an error other than "not found".
    const std::string too_long = folder.file(std::string(5000, 'n'));
    expect_names_operation(caught_error([&] { wfs::file_exists(too_long); }), "exists");
    expect_names_operation(caught_error([&] { wfs::is_regular_file(too_long); }), "status");
}

TEST(RenameFileTest, ReplacesAnExistingTarget) {
    temp_folder folder;
    folder.write_file("from.wlg", "new");
    folder.write_file(unicode_name + ".wlg", "old");
    wfs::rename_file(folder.file("from.wlg"), folder.file(unicode_name + ".wlg"));
    EXPECT_FALSE(folder.exists("from.wlg"));
    EXPECT_EQ(folder.read_file(unicode_name + ".wlg"), "new");
}

TEST(RenameFileTest, MovesIntoAnotherFolder) {
    temp_folder folder;
    folder.write_file("activities/x.wlg", "rows");
    folder.make_folder("activities_backup");
    wfs::rename_file(folder.file("activities/x.wlg"), folder.file("activities_backup/x.wlg"));
    EXPECT_FALSE(folder.exists("activities/x.wlg"));
    EXPECT_EQ(folder.read_file("activities_backup/x.wlg"), "rows");
}

TEST(RenameFileTest, MovesAcrossFileSystems) {
    // The shared-memory file system is another volume than the temporary folder here.
#ifdef _WIN32
    const std::string other_volume = "Z:/dev/shm";
#else
    const std::string other_volume = "/dev/shm";
#endif
    if (!wfs::file_exists(other_volume)) GTEST_SKIP() << "no " << other_volume;
    temp_folder folder;
    const std::string source = other_volume + "/" + wfs::file_name_part(folder.path()) + ".wlg";
    const std::string target = folder.file("moved.wlg");
    {
        wfs::ofstream out(source, std::ios_base::binary);
        ASSERT_TRUE(out.is_open());
        out << "rows";
    }
    const std::int64_t written = 17000000000000000LL;
    std::error_code error;
    ASSERT_TRUE(wl::platform::set_last_write_ticks(wl::to_wstr(source), written, error));
    folder.write_file("moved.wlg", "old");  // replaced across volumes too

    wfs::rename_file(source, target);
    const bool source_left = wfs::file_exists(source);
    if (source_left) wfs::remove_file(source);
    EXPECT_FALSE(source_left);
    EXPECT_EQ(folder.read_file("moved.wlg"), "rows");
    EXPECT_EQ(wfs::last_write_time(target), written);  // the backup prune goes by it
}

TEST(RenameFileTest, MissingSourceThrowsWithBothPaths) {
    temp_folder folder;
    const fs::filesystem_error error =
        caught_error([&] { wfs::rename_file(folder.file("missing"), folder.file("target")); });
    expect_names_operation(error, "rename");
    EXPECT_EQ(wl::platform::wide_path(error.path1()), wl::to_wstr(folder.file("missing")));
    EXPECT_EQ(wl::platform::wide_path(error.path2()), wl::to_wstr(folder.file("target")));
}

TEST(RemoveFileTest, RemovesFilesAndEmptyFoldersAndIgnoresMissingPaths) {
    temp_folder folder;
    folder.write_file(unicode_name, "x");
    folder.make_folder("empty");
    wfs::remove_file(folder.file(unicode_name));
    wfs::remove_file(folder.file("empty"));
    EXPECT_FALSE(folder.exists(unicode_name));
    EXPECT_FALSE(folder.exists("empty"));
    EXPECT_NO_THROW(wfs::remove_file(folder.file("missing")));
    EXPECT_NO_THROW(wfs::remove_file(folder.file("missing/below")));
}

TEST(RemoveFileTest, FolderWithEntriesThrows) {
    temp_folder folder;
    folder.write_file("full/x.wlg", "x");
    expect_names_operation(caught_error([&] { wfs::remove_file(folder.file("full")); }), "remove");
    EXPECT_TRUE(folder.exists("full/x.wlg"));
}

TEST(ListDirectoryTest, GivesFullPathsWithSlashesThroughout) {
    temp_folder folder;
    folder.write_file("activities/x.wlg", "1");
    folder.write_file("activities/" + unicode_name + ".wlc", "2");
    folder.make_folder("activities/sub");
    const std::string listed_folder = folder.file("activities");
    const std::vector<std::string> expected = {listed_folder + "/" + unicode_name + ".wlc",
                                               listed_folder + "/sub", listed_folder + "/x.wlg"};
    EXPECT_EQ(sorted(wfs::list_directory(listed_folder)), sorted(expected));
}

TEST(ListDirectoryTest, EmptyFolderGivesNothingAndMissingFolderThrows) {
    temp_folder folder;
    folder.make_folder("empty");
    EXPECT_TRUE(wfs::list_directory(folder.file("empty")).empty());
    const fs::filesystem_error error = caught_error([&] { wfs::list_directory(folder.file("missing")); });
    expect_names_operation(error, "directory_iterator::directory_iterator");
    EXPECT_EQ(wl::platform::wide_path(error.path1()), wl::to_wstr(folder.file("missing")));
}

TEST(LastWriteTimeTest, ReadsTheFilesWriteTimeAndThrowsForAMissingFile) {
    temp_folder folder;
    folder.write_file(unicode_name, "x");
    const std::int64_t eight_days_ago = 17000000000000000LL;  // 2023-11-14
    std::error_code error;
    ASSERT_TRUE(wl::platform::set_last_write_ticks(wl::to_wstr(folder.file(unicode_name)), eight_days_ago, error))
        << error.message();
    EXPECT_EQ(wfs::last_write_time(folder.file(unicode_name)), eight_days_ago);
    expect_names_operation(caught_error([&] { wfs::last_write_time(folder.file("missing")); }), "last_write_time");
}

class LoadRawContentsTest : public testing::Test {
protected:
    wl::tests::data_folder_guard data;
    wl::tests::scoped_debug_log log{0x2 | 0x10};
};

TEST_F(LoadRawContentsTest, ReplacesTheListWithTheWholeFile) {
    const std::string bytes("row\r\n\0\xF0\x9F\x94\xA5", 10);
    data.temp().write_file("x.wlg", bytes);
    std::vector<char> contents = {'o', 'l', 'd'};
    wl::load_raw_contents(data.temp().file("x.wlg"), contents);
    EXPECT_EQ(std::string(contents.begin(), contents.end()), bytes);
    const std::string logged = wl::tests::scoped_debug_log::contents();
    EXPECT_NE(logged.find(":16:[wl::load_raw_contents]\n"), std::string::npos) << logged;
    EXPECT_NE(logged.find(":16:[wl::load_raw_contents] path " + data.temp().file("x.wlg") + "\n"), std::string::npos);
    EXPECT_NE(logged.find(":16:[wl::load_raw_contents] contents.size 10\n"), std::string::npos);
    EXPECT_EQ(logged.find(":2:"), std::string::npos) << "nothing failed";
}

TEST_F(LoadRawContentsTest, EmptyAndMissingFilesLeaveAnEmptyListAndAreNoFailure) {
    data.temp().write_file("empty.wlg", "");
    for (const std::string& name : {std::string("empty.wlg"), std::string("missing.wlg")}) {
        std::vector<char> contents = {'o', 'l', 'd'};
        EXPECT_NO_THROW(wl::load_raw_contents(data.temp().file(name), contents));
        EXPECT_TRUE(contents.empty()) << name;
    }
    const std::string logged = wl::tests::scoped_debug_log::contents();
    std::size_t zero_lines = 0;
    for (std::size_t at = logged.find(":16:[wl::load_raw_contents] contents.size 0\n"); at != std::string::npos;
         at = logged.find(":16:[wl::load_raw_contents] contents.size 0\n", at + 1)) {
        ++zero_lines;
    }
    EXPECT_EQ(zero_lines, 2u) << logged;
    EXPECT_EQ(logged.find(":2:"), std::string::npos) << logged;
}

TEST_F(LoadRawContentsTest, AFileThatIsThereButDoesNotReadWholeIsAFailure) {
#if defined(_WIN32)
    // Held open by another program with no sharing: it cannot be opened.
    data.temp().write_file("held.wlg", "rows");
    const std::string path = data.temp().file("held.wlg");
    HANDLE held = CreateFileW(reinterpret_cast<const wchar_t*>(wl::to_wstr(path).c_str()), GENERIC_READ, 0, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
#else
    // A system file that gives its size as a page and delivers a few bytes.
    const std::string path = "/sys/devices/system/cpu/online";
    if (!std::filesystem::is_regular_file(path)) GTEST_SKIP() << path << " is not here";
#endif
    std::vector<char> contents;
    wl::load_raw_contents(path, contents);
#if defined(_WIN32)
    CloseHandle(held);
#endif
    const std::string logged = wl::tests::scoped_debug_log::contents();
    EXPECT_NE(logged.find(":2:[wl::load_raw_contents] path " + path + " cannot be read whole\n"), std::string::npos)
        << logged;
    EXPECT_NE(logged.find(":2:[wl::load_raw_contents] contents.size "), std::string::npos) << logged;
}

}  // namespace

namespace {

TEST(FileErrorTest, TheTextIsUtf8WithTheSystemsDescriptionAndThePathsAsGiven) {
    wl::tests::temp_folder folder;
    const std::string missing = folder.file("caf\xC3\xA9 \xE2\x80\x93 \xF0\x9F\x94\xA5");
    const std::string target = folder.file("\xD0\xB6\xD1\x83\xD1\x80\xD0\xBD\xD0\xB0\xD0\xBB");
    try {
        wl::filesystem::rename_file(missing, target);
        FAIL() << "a missing file was renamed";
    } catch (const wl::filesystem::file_error& error) {
        const std::string text = error.what();
        EXPECT_EQ(text.rfind("filesystem error: rename: ", 0), 0u) << text;
        EXPECT_NE(text.find(" [" + missing + "] [" + target + "]"), std::string::npos) << text;
        EXPECT_EQ(wl::utf8_sanitize(text), text) << "the whole text is valid UTF-8";
        EXPECT_TRUE(error.code());
    }
}

}  // namespace
