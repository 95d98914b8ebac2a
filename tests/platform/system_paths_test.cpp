#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/system_paths.h"
#include "support/fakes/fake_system_paths.h"
#include "support/installed.h"

namespace {

using namespace wl::platform;

std::filesystem::path as_path(const wl::wide_string& text) { return std::filesystem::path(text); }

TEST(SystemPathsTest, TemporaryFolderExistsAndEndsInASeparator) {
    const wl::wide_string folder = system_temp_folder();
    ASSERT_FALSE(folder.empty());
#ifdef _WIN32
    EXPECT_EQ(folder.back(), u'\\');
#else
    EXPECT_EQ(folder.back(), u'/');
#endif
    EXPECT_TRUE(std::filesystem::is_directory(as_path(folder)));
}

TEST(SystemPathsTest, ExecutablePathNamesThisTestProgram) {
    const wl::wide_string path = system_executable_path();
    ASSERT_FALSE(path.empty());
    const std::filesystem::path file = as_path(path);
    EXPECT_TRUE(file.is_absolute());
    EXPECT_TRUE(std::filesystem::is_regular_file(file));
    EXPECT_EQ(file.stem().u8string(), "platform_tests");
}

TEST(SystemPathsTest, FakeReplacesTheSystemUntilItGoes) {
    {
        wl::tests::installed<wl::tests::fake_system_paths> fake;
        fake.set_temp_folder(u"C:\\Temp\\");
        fake.set_executable_path(u"C:\\Program Files\\Wendlow\\wendlow.exe");
        EXPECT_EQ(current_system_paths().temp_folder(), u"C:\\Temp\\");
        EXPECT_EQ(current_system_paths().executable_path(), u"C:\\Program Files\\Wendlow\\wendlow.exe");
    }
    EXPECT_EQ(current_system_paths().temp_folder(), system_temp_folder());
    EXPECT_EQ(current_system_paths().executable_path(), system_executable_path());
}

}  // namespace
