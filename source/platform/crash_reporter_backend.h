#pragma once
// The crash-reporting library's calls: options set one by one, the start,
// the session and the close. The library itself is not part of this build,
// so on every platform a stand-in keeps what it was told (see
// crash_reporter_driver.h) and reports nothing.

#include <memory>
#include <string>

#include "platform/wide_text.h"

namespace wl {
namespace platform {

class crash_reporter_options {
public:
    virtual ~crash_reporter_options() = default;
    virtual void set_dsn(const std::string& dsn) = 0;
    virtual void set_release(const std::string& release) = 0;
    virtual void set_database_path(const wide_string& path) = 0;
    virtual void set_handler_path(const wide_string& path) = 0;
    virtual void set_auto_session_tracking(int enabled) = 0;
    virtual void set_debug(int enabled) = 0;
    virtual void set_system_crash_reporter_enabled(int enabled) = 0;
};

std::unique_ptr<crash_reporter_options> new_crash_reporter_options();

// Starts the library with the options (which it keeps); 0 on success.
int start_crash_reporting(std::unique_ptr<crash_reporter_options> options);

void start_crash_reporting_session();
void end_crash_reporting_session();

// Flushes and shuts the library down; 0 on success.
int close_crash_reporting();

}  // namespace platform
}  // namespace wl
