// The upload id of an activity file.

#include <gtest/gtest.h>

#include <string>

#include "network/file_uuid.h"

namespace {

const std::string uuid = "8f14e45f-ceea-467f-a9b1-2d3c4e5f6a7b";

TEST(FileUuidFromPathTest, EverySeparatorStyleGivesTheUuidOfAnActivityFile) {
    struct row {
        std::string path;
        std::string expected;
    };
    const row rows[] = {
        {"C:/Users/name/AppData/Local/Wendlow/activities/" + uuid + ".wlg", uuid},
        {"C:/Users/name/AppData/Local/Wendlow/activities/" + uuid + ".wlc", uuid},
        {"/home/name/.local/share/Wendlow/activities/" + uuid + ".wlg", uuid},
        {"C:\\Users\\name\\AppData\\Local\\Wendlow\\activities\\" + uuid + ".wlg", uuid},
        {"C:\\Users\\name\\AppData\\Local\\Wendlow/activities/" + uuid + ".wlc", uuid},
        {uuid + ".wlg", uuid},
        {uuid + ".wlc", uuid},
        {"/home/name/activities/" + uuid, uuid},
    };
    for (const row& item : rows) EXPECT_EQ(wl::file_uuid_from_path(item.path), item.expected) << item.path;
}

TEST(FileUuidFromPathTest, OnlyTheTwoActivityExtensionsAreCutExactly) {
    struct row {
        std::string path;
        std::string expected;
    };
    const row rows[] = {
        {"/a/" + uuid + ".txt", uuid + ".txt"},
        {"/a/" + uuid + ".WLG", uuid + ".WLG"},  // capitals are no activity extension
        {"/a/" + uuid + ".wlc.tmp", uuid + ".wlc.tmp"},
        {"/a/" + uuid + ".wlg.wlc", uuid + ".wlg"},  // only the last extension goes
        {"/a/.wlg", ""},
        {"/a.b/noext", "noext"},  // a dot in a folder name is not the file's extension
        {"C:\\a.wlg\\noext", "noext"},
        {"/a/folder/", ""},
        {"", ""},
    };
    for (const row& item : rows) EXPECT_EQ(wl::file_uuid_from_path(item.path), item.expected) << item.path;
}

}  // namespace
