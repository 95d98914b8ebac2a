#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/clock.h"
#include "platform/files.h"
#include "support/temp_folder.h"

namespace {

using wl::wide_string;
using wl::platform::system_path;
using wl::platform::wide_path;
namespace fs = std::filesystem;

// "café – 🔥" in UTF-16, with a surrogate pair.
const wide_string unicode_name = u"caf\u00e9 \u2013 \U0001F525";

wide_string wide_of_utf8_ascii(const std::string& text) { return wide_string(text.begin(), text.end()); }

// The temporary folder's path holds only ASCII here, so its UTF-16 form is unit by unit.
wide_string in_folder(const wl::tests::temp_folder& folder, const wide_string& name) {
    return wide_of_utf8_ascii(folder.path()) + u"/" + name;
}

void write(const wide_string& path, const std::string& contents) {
    std::ofstream out(system_path(path), std::ios_base::binary);
    out << contents;
}

std::string read(const wide_string& path) {
    std::ifstream in(system_path(path), std::ios_base::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(FilesTest, PathsRoundTripThroughTheStandardLibrary) {
    const wide_string path = u"folder/" + unicode_name + u".wlg";
    EXPECT_EQ(wide_path(system_path(path)), path);
#ifndef _WIN32
    EXPECT_EQ(system_path(path).native(), "folder/caf\xC3\xA9 \xE2\x80\x93 \xF0\x9F\x94\xA5.wlg");
    // A Linux name that is no UTF-8 still comes back, its bad byte as U+FFFD.
    EXPECT_EQ(wide_path(fs::path("a\xFF" "b")), u"a\uFFFDb");
#endif
}

TEST(FilesTest, OpensAUnicodeFileNameThroughTheStandardStreams) {
    wl::tests::temp_folder folder;
    const wide_string path = in_folder(folder, unicode_name);
    write(path, "contents");
    EXPECT_EQ(read(path), "contents");
    bool listed = false;
    for (const fs::directory_entry& entry : fs::directory_iterator(system_path(wide_of_utf8_ascii(folder.path())))) {
        if (wide_path(entry.path().filename()) == unicode_name) listed = true;
    }
    EXPECT_TRUE(listed);
}

TEST(FilesTest, MoveReplacesAnExistingTarget) {
    wl::tests::temp_folder folder;
    const wide_string from = in_folder(folder, u"from");
    const wide_string to = in_folder(folder, unicode_name);
    write(from, "new");
    write(to, "old");
    std::error_code error;
    ASSERT_TRUE(wl::platform::move_file(from, to, error)) << error.message();
    EXPECT_FALSE(fs::exists(system_path(from)));
    EXPECT_EQ(read(to), "new");
}

TEST(FilesTest, MoveOfAMissingFileFailsWithTheSystemsError) {
    wl::tests::temp_folder folder;
    std::error_code error;
    EXPECT_FALSE(wl::platform::move_file(in_folder(folder, u"missing"), in_folder(folder, u"to"), error));
    EXPECT_TRUE(static_cast<bool>(error));
}

TEST(FilesTest, WriteTimeIsSetAndReadInWallTicks) {
    wl::tests::temp_folder folder;
    const wide_string path = in_folder(folder, unicode_name);
    write(path, "x");
    // 2023-11-14 22:13:20 and a tick that is no whole second
    for (std::int64_t ticks : {17000000000000000LL, 17000000000000001LL, 10000000LL}) {
        std::error_code error;
        ASSERT_TRUE(wl::platform::set_last_write_ticks(path, ticks, error)) << error.message();
        std::int64_t read_back = 0;
        ASSERT_TRUE(wl::platform::last_write_ticks(path, read_back, error)) << error.message();
        EXPECT_EQ(read_back, ticks);
    }
}

TEST(FilesTest, FreshFileIsWrittenAboutNow) {
    wl::tests::temp_folder folder;
    const wide_string path = in_folder(folder, u"fresh");
    write(path, "x");
    std::int64_t ticks = 0;
    std::error_code error;
    ASSERT_TRUE(wl::platform::last_write_ticks(path, ticks, error));
    const std::int64_t now = wl::platform::system_wall_ticks();
    EXPECT_LT(std::llabs(now - ticks), 600LL * 10000000);  // well within ten minutes
}

TEST(FilesTest, WriteTimeOfAMissingFileFails) {
    wl::tests::temp_folder folder;
    std::int64_t ticks = 0;
    std::error_code error;
    EXPECT_FALSE(wl::platform::last_write_ticks(in_folder(folder, u"missing"), ticks, error));
    EXPECT_TRUE(static_cast<bool>(error));
    EXPECT_FALSE(wl::platform::set_last_write_ticks(in_folder(folder, u"missing"), 10000000, error));
    EXPECT_TRUE(static_cast<bool>(error));
}

}  // namespace
