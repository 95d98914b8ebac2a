#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "WLCore/crash_reporter.h"
#include "WLCore/folders.h"
#include "WLCore/wl_utf8.h"
#include "platform/version.h"
#include "support/data_folder_guard.h"
#include "support/fakes/fake_crash_reporter.h"
#include "support/installed.h"

namespace {

using wl::tests::crash_reporter_call;
using wl::tests::fake_crash_reporter;
using wl::tests::installed;

std::vector<std::string> names_of(const std::vector<crash_reporter_call>& calls) {
    std::vector<std::string> names;
    for (const crash_reporter_call& call : calls) names.push_back(call.name);
    return names;
}

class CrashReporterTest : public testing::Test {
protected:
    wl::tests::data_folder_guard data{"Donn\xC3\xA9" "es"};
    installed<fake_crash_reporter> reporter;
};

TEST_F(CrashReporterTest, SetsTheOptionsInOrderAndStarts) {
    EXPECT_EQ(wl::init_crash_reporter(), 0);
    const std::vector<crash_reporter_call> calls = reporter.calls();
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
    EXPECT_EQ(calls[2].text, std::string("Wendlow@") + wl::client_version);
    EXPECT_EQ(calls[3].path, wl::to_wstr(data.expected_data_folder() + "/.sentry-native"));
    EXPECT_EQ(calls[4].path, wl::to_wstr(wl::program_folder() + "/crashpad_handler.exe"));
    EXPECT_EQ(calls[5].value, 1);
    EXPECT_EQ(calls[6].value, 1);
    EXPECT_EQ(calls[7].value, 1);
    EXPECT_TRUE(reporter.started());
    EXPECT_FALSE(data.temp().exists("Donn\xC3\xA9" "es/Wendlow"));  // the library makes its own database
}

TEST(CrashReporterStartTest, GivesTheStartResultAndAFailedStartRunsNoSession) {
    wl::tests::data_folder_guard data;
    installed<fake_crash_reporter> reporter(7);
    EXPECT_EQ(wl::init_crash_reporter(), 7);
    EXPECT_FALSE(reporter.started());
    wl::start_crash_reporter_session();
    EXPECT_FALSE(reporter.session_running());
    EXPECT_NO_THROW(wl::close_crash_reporter());
}

TEST_F(CrashReporterTest, SessionRunsFromStartToEndAndCloseComesLast) {
    wl::init_crash_reporter();
    wl::start_crash_reporter_session();
    EXPECT_TRUE(reporter.session_running());
    wl::end_crash_reporter_session();
    EXPECT_FALSE(reporter.session_running());
    wl::close_crash_reporter();
    EXPECT_FALSE(reporter.started());
    const std::vector<std::string> names = names_of(reporter.calls());
    const std::vector<std::string> tail(names.end() - 4, names.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"init", "start_session", "end_session", "close"}));
}

TEST_F(CrashReporterTest, CloseWithoutEndingTheSessionEndsItToo) {
    // A process that finds another instance closes without a session; one
    // that ends abnormally may close with the session still open.
    wl::init_crash_reporter();
    wl::start_crash_reporter_session();
    wl::close_crash_reporter();
    EXPECT_FALSE(reporter.session_running());
}

}  // namespace
