#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/files.h"
#include "platform/known_folders.h"
#include "support/fakes/fake_known_folders.h"
#include "support/fakes/fake_system_paths.h"
#include "support/installed.h"

namespace {

using wl::wide_string;
namespace fs = std::filesystem;

TEST(KnownFoldersTest, FakesReplaceTheSystemsAnswersUntilTheyGo) {
    const wide_string system_answer = wl::platform::local_application_data_folder();
    {
        wl::tests::installed<wl::tests::fake_known_folders> folders(u"C:\\Users\\Zo\u00eb\\AppData\\Local");
        EXPECT_EQ(wl::platform::local_application_data_folder(), u"C:\\Users\\Zo\u00eb\\AppData\\Local");
        folders.set_local_application_data_folder(wide_string());
        EXPECT_EQ(wl::platform::local_application_data_folder(), wide_string());
    }
    EXPECT_EQ(wl::platform::local_application_data_folder(), system_answer);

    const wide_string program = wl::platform::program_folder();
    {
        wl::tests::installed<wl::tests::fake_system_paths> paths;
        paths.set_executable_path(u"D:\\Programs\\Wendlow\\wendlow.exe");
        EXPECT_EQ(wl::platform::program_folder(), u"D:\\Programs\\Wendlow");
    }
    EXPECT_EQ(wl::platform::program_folder(), program);
}

TEST(KnownFoldersTest, ProgramFolderHoldsThisTestProgram) {
    const wide_string folder = wl::platform::program_folder();
    ASSERT_FALSE(folder.empty());
#ifdef _WIN32
    const wide_string program = folder + u"\\platform_tests.exe";
#else
    const wide_string program = folder + u"/platform_tests";
#endif
    EXPECT_TRUE(fs::is_regular_file(wl::platform::system_path(program)));
}

#ifdef _WIN32

TEST(KnownFoldersTest, LocalApplicationDataIsAnExistingFolder) {
    const wide_string folder = wl::platform::system_local_application_data_folder();
    ASSERT_FALSE(folder.empty());
    EXPECT_TRUE(fs::is_directory(wl::platform::system_path(folder)));
    EXPECT_NE(folder.find(u'\\'), wide_string::npos);  // the system's own separators
}

#else

// Sets or unsets one environment variable for a test and puts it back.
class environment_guard {
public:
    explicit environment_guard(const char* name) : name_(name) {
        if (const char* value = std::getenv(name)) saved_ = value;
    }
    ~environment_guard() {
        if (saved_) {
            setenv(name_, saved_->c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }
    void set(const char* value) { setenv(name_, value, 1); }
    void unset() { unsetenv(name_); }

private:
    const char* name_;
    std::optional<std::string> saved_;
};

TEST(KnownFoldersTest, LinuxFollowsTheXdgDataHome) {
    environment_guard data_home("XDG_DATA_HOME");
    environment_guard home("HOME");
    home.set("/home/zo\xC3\xAB");

    data_home.set("/data/\xF0\x9F\x94\xA5");
    EXPECT_EQ(wl::platform::system_local_application_data_folder(), u"/data/\U0001F525");
    data_home.set("relative/folder");  // not absolute: ignored
    EXPECT_EQ(wl::platform::system_local_application_data_folder(), u"/home/zo\u00eb/.local/share");
    data_home.set("");
    EXPECT_EQ(wl::platform::system_local_application_data_folder(), u"/home/zo\u00eb/.local/share");
    data_home.unset();
    EXPECT_EQ(wl::platform::system_local_application_data_folder(), u"/home/zo\u00eb/.local/share");
    home.unset();
    EXPECT_EQ(wl::platform::system_local_application_data_folder(), wide_string());
}

#endif

}  // namespace
