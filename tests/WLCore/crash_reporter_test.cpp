#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "WLCore/crash_reporter.h"
#include "WLCore/folders.h"
#include "WLCore/wl_utf8.h"
#include "platform/crash_reporter_driver.h"
#include "support/data_folder_guard.h"

namespace {

using wl::platform::crash_reporter_call;

std::vector<std::string> names_of(const std::vector<crash_reporter_call>& calls) {
    std::vector<std::string> names;
    for (const crash_reporter_call& call : calls) names.push_back(call.name);
    return names;
}

class CrashReporterTest : public testing::Test {
protected:
    void SetUp() override { wl::platform::reset_crash_reporter(); }
    void TearDown() override { wl::platform::reset_crash_reporter(); }
    wl::tests::data_folder_guard data{"Donn\xC3\xA9" "es"};
};

TEST_F(CrashReporterTest, SetsTheOptionsInOrderAndStarts) {
    EXPECT_EQ(wl::init_crash_reporter(), 0);
    const std::vector<crash_reporter_call> calls = wl::platform::crash_reporter_calls();
    const std::vector<std::string> expected = {"options_new",
                                               "set_dsn",
                                               "set_release",
                                               "set_database_path",
                                               "set_handler_path",
                                               "set_auto_session_tracking",
                                               "set_debug",
                                               "set_system_crash_reporter_enabled",
                                               "init"};
    ASSERT_EQ(names_of(calls), expected);
    EXPECT_EQ(calls[1].text, wl::crash_reporter_dsn);
    EXPECT_EQ(calls[2].text, "Wendlow@3.4.4.1");
    EXPECT_EQ(calls[3].path, wl::to_wstr(data.expected_data_folder() + "/.sentry-native"));
    EXPECT_EQ(calls[4].path, wl::to_wstr(wl::program_folder() + "/crashpad_handler.exe"));
    EXPECT_EQ(calls[5].value, 1);
    EXPECT_EQ(calls[6].value, 1);
    EXPECT_EQ(calls[7].value, 1);
    EXPECT_TRUE(wl::platform::crash_reporter_started());
    EXPECT_FALSE(data.temp().exists("Donn\xC3\xA9" "es/Wendlow"));  // the library makes its own database
}

TEST_F(CrashReporterTest, GivesTheStartResultAndAFailedStartRunsNoSession) {
    wl::platform::reset_crash_reporter(7);
    EXPECT_EQ(wl::init_crash_reporter(), 7);
    EXPECT_FALSE(wl::platform::crash_reporter_started());
    wl::start_crash_reporter_session();
    EXPECT_FALSE(wl::platform::crash_reporter_session_running());
    EXPECT_NO_THROW(wl::close_crash_reporter());
}

TEST_F(CrashReporterTest, SessionRunsFromStartToEndAndCloseComesLast) {
    wl::init_crash_reporter();
    wl::start_crash_reporter_session();
    EXPECT_TRUE(wl::platform::crash_reporter_session_running());
    wl::end_crash_reporter_session();
    EXPECT_FALSE(wl::platform::crash_reporter_session_running());
    wl::close_crash_reporter();
    EXPECT_FALSE(wl::platform::crash_reporter_started());
    const std::vector<std::string> names = names_of(wl::platform::crash_reporter_calls());
    const std::vector<std::string> tail(names.end() - 4, names.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"init", "start_session", "end_session", "close"}));
}

TEST_F(CrashReporterTest, CloseWithoutEndingTheSessionEndsItToo) {
    // A process that finds another instance closes without a session; one
    // that ends abnormally may close with the session still open.
    wl::init_crash_reporter();
    wl::start_crash_reporter_session();
    wl::close_crash_reporter();
    EXPECT_FALSE(wl::platform::crash_reporter_session_running());
}

}  // namespace
