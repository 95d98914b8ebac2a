#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/crash_reporter_backend.h"
#include "platform/crash_reporter_driver.h"

namespace {

using namespace wl::platform;

class CrashReporterBackendTest : public testing::Test {
protected:
    void SetUp() override { reset_crash_reporter(); }
    void TearDown() override { reset_crash_reporter(); }
};

TEST_F(CrashReporterBackendTest, KeepsEveryCallWithItsArgumentInOrder) {
    std::unique_ptr<crash_reporter_options> options = new_crash_reporter_options();
    options->set_release("Wendlow@3.4.4.1");
    options->set_dsn("https://key@example.invalid/1");
    options->set_database_path(u"C:/data/.sentry-native");
    options->set_handler_path(u"C:/program/crashpad_handler.exe");
    options->set_debug(0);
    EXPECT_EQ(start_crash_reporting(std::move(options)), 0);
    const std::vector<crash_reporter_call> calls = crash_reporter_calls();
    ASSERT_EQ(calls.size(), 7u);
    EXPECT_EQ(calls[0].name, "options_new");
    EXPECT_EQ(calls[1].name, "set_release");
    EXPECT_EQ(calls[1].text, "Wendlow@3.4.4.1");
    EXPECT_EQ(calls[2].name, "set_dsn");
    EXPECT_EQ(calls[2].text, "https://key@example.invalid/1");
    EXPECT_EQ(calls[3].path, u"C:/data/.sentry-native");
    EXPECT_EQ(calls[4].path, u"C:/program/crashpad_handler.exe");
    EXPECT_EQ(calls[5].name, "set_debug");
    EXPECT_EQ(calls[5].value, 0);
    EXPECT_EQ(calls[6].name, "init");
}

TEST_F(CrashReporterBackendTest, StartWithoutOptionsFails) {
    EXPECT_NE(start_crash_reporting(nullptr), 0);
    EXPECT_FALSE(crash_reporter_started());
}

TEST_F(CrashReporterBackendTest, SessionNeedsAStartedLibrary) {
    start_crash_reporting_session();
    EXPECT_FALSE(crash_reporter_session_running());
    start_crash_reporting(new_crash_reporter_options());
    start_crash_reporting_session();
    EXPECT_TRUE(crash_reporter_session_running());
    end_crash_reporting_session();
    EXPECT_FALSE(crash_reporter_session_running());
    EXPECT_EQ(close_crash_reporting(), 0);
    EXPECT_FALSE(crash_reporter_started());
}

}  // namespace
