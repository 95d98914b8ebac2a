#include <gtest/gtest.h>

#include <memory>

#include "platform/crash_reporter_backend.h"
#include "support/fakes/fake_crash_reporter.h"
#include "support/installed.h"

namespace {

using namespace wl::platform;

// The system's backend is a stand-in for the library this build lacks.
TEST(CrashReporterBackendTest, StandInStartsWithOptionsAndClosesCleanly) {
    crash_reporter_backend& stand_in = service_slot<crash_reporter_backend>::system();
    EXPECT_EQ(&current_crash_reporter(), &stand_in);
    std::unique_ptr<crash_reporter_options> options = stand_in.new_options();
    ASSERT_NE(options, nullptr);
    options->set_dsn("https://key@example.invalid/1");
    options->set_handler_path(u"C:/program/crashpad_handler.exe");
    EXPECT_EQ(stand_in.start(std::move(options)), 0);
    stand_in.start_session();
    stand_in.end_session();
    EXPECT_EQ(stand_in.close(), 0);
}

TEST(CrashReporterBackendTest, StartWithoutOptionsFails) {
    EXPECT_NE(service_slot<crash_reporter_backend>::system().start(nullptr), 0);
}

TEST(CrashReporterBackendTest, CallsGoToTheInstalledBackendUntilItGoes) {
    {
        wl::tests::installed<wl::tests::fake_crash_reporter> fake;
        EXPECT_EQ(start_crash_reporting(new_crash_reporter_options()), 0);
        start_crash_reporting_session();
        EXPECT_TRUE(fake.session_running());
        EXPECT_EQ(close_crash_reporting(), 0);
        ASSERT_EQ(fake.calls().size(), 4u);
        EXPECT_EQ(fake.calls()[0].name, "options_new");
    }
    EXPECT_EQ(&current_crash_reporter(), &service_slot<crash_reporter_backend>::system());
}

}  // namespace
