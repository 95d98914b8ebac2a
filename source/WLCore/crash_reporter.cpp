#include "WLCore/crash_reporter.h"

#include "WLCore/folders.h"
#include "WLCore/wl_utf8.h"
#include "platform/crash_reporter_backend.h"
#include "platform/version.h"

namespace wl {

const char* const crash_reporter_dsn = WENDLOW_CRASH_REPORTER_DSN;

std::string crash_reporter_release() { return std::string("Wendlow") + "@" + client_version; }

int init_crash_reporter() {
    std::unique_ptr<platform::crash_reporter_options> options = platform::new_crash_reporter_options();
    options->set_dsn(crash_reporter_dsn);
    options->set_release(crash_reporter_release());
    options->set_database_path(to_wstr(data_folder() + "/.sentry-native"));
    options->set_handler_path(to_wstr(program_folder() + "/crashpad_handler.exe"));
    options->set_auto_session_tracking(1);
    options->set_debug(1);
    options->set_system_crash_reporter_enabled(1);
    return platform::start_crash_reporting(std::move(options));
}

void start_crash_reporter_session() { platform::start_crash_reporting_session(); }

void end_crash_reporter_session() { platform::end_crash_reporting_session(); }

void close_crash_reporter() { platform::close_crash_reporting(); }

}  // namespace wl
