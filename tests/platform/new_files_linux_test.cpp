// The Linux back end of the new-file service where the system says no: a
// write the file system refuses, a name that is taken, a rename without a
// folder to go to. Each leaves what was there as it was and no half file.
#if !defined(_WIN32)

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include <string>
#include <system_error>

#include "platform/new_files.h"
#include "platform/unicode.h"
#include "support/temp_folder.h"

namespace {

using namespace wl::platform;

wl::wide_string wide(const std::string& path) { return unicode::utf8_to_utf16(path); }

// Files of this process may grow to `bytes` at most while it lives (the
// system refuses larger writes with EFBIG, as a full disk refuses them).
class file_size_limit {
public:
    explicit file_size_limit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        previous_ = signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~file_size_limit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        signal(SIGXFSZ, previous_);
    }
    file_size_limit(const file_size_limit&) = delete;
    file_size_limit& operator=(const file_size_limit&) = delete;

private:
    rlimit saved_{};
    void (*previous_)(int) = nullptr;
};

TEST(NewFilesLinuxTest, AWriteTheSystemRefusesLeavesNoFile) {
    wl::tests::temp_folder folder;
    std::error_code error;
    bool created = true;
    {
        const file_size_limit limit(16);
        created = system_create_synced_file(wide(folder.file("rows.wlg.tmp")), std::string(4096, 'r'), error);
    }
    EXPECT_FALSE(created);
    EXPECT_EQ(error, std::errc::file_too_large) << error.message();
    EXPECT_FALSE(folder.exists("rows.wlg.tmp")) << "a partly written file is deleted again";
}

TEST(NewFilesLinuxTest, ATakenNameIsLeftAloneAndReportedAsTaken) {
    wl::tests::temp_folder folder;
    folder.write_file("taken.wlg", "earlier rows");
    std::error_code error;
    EXPECT_FALSE(system_create_synced_file(wide(folder.file("taken.wlg")), "new rows", error));
    EXPECT_EQ(error, std::errc::file_exists);
    EXPECT_EQ(folder.read_file("taken.wlg"), "earlier rows");

    folder.write_file("new.wlg.tmp", "new rows");
    EXPECT_FALSE(system_rename_without_replacing(wide(folder.file("new.wlg.tmp")), wide(folder.file("taken.wlg")),
                                                 error));
    EXPECT_EQ(error, std::errc::file_exists);
    EXPECT_EQ(folder.read_file("taken.wlg"), "earlier rows");
    EXPECT_EQ(folder.read_file("new.wlg.tmp"), "new rows");
}

TEST(NewFilesLinuxTest, RenamesWithNowhereToGoKeepTheSource) {
    wl::tests::temp_folder folder;
    folder.write_file("new.wlg.tmp", "new rows");
    std::error_code error;
    EXPECT_FALSE(system_rename_without_replacing(wide(folder.file("new.wlg.tmp")),
                                                 wide(folder.file("no such folder/new.wlg")), error));
    EXPECT_EQ(error, std::errc::no_such_file_or_directory);
    EXPECT_FALSE(system_replace_synced(wide(folder.file("new.wlg.tmp")), wide(folder.file("no such folder/x.json")),
                                       error));
    EXPECT_EQ(error, std::errc::no_such_file_or_directory);
    EXPECT_EQ(folder.read_file("new.wlg.tmp"), "new rows");

    EXPECT_FALSE(system_replace_synced(wide(folder.file("missing.tmp")), wide(folder.file("settings.json")), error));
    EXPECT_TRUE(error);
    EXPECT_FALSE(folder.exists("settings.json"));
}

}  // namespace

#endif
