#pragma once
// The crash-reporting library's calls: options set one by one, the start,
// the session and the close. The library itself is not part of this build,
// so on every platform the system's backend is a stand-in that keeps what it
// was told and reports nothing. Tests install a fake
// (tests/support/fakes/fake_crash_reporter.h) that records every call.

#include <memory>
#include <string>

#include "platform/service_slot.h"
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

class crash_reporter_backend {
public:
    virtual ~crash_reporter_backend() = default;
    virtual std::unique_ptr<crash_reporter_options> new_options() = 0;
    // Starts the library with the options (which it keeps); 0 on success.
    virtual int start(std::unique_ptr<crash_reporter_options> options) = 0;
    virtual void start_session() = 0;
    virtual void end_session() = 0;
    // Flushes and shuts the library down; 0 on success.
    virtual int close() = 0;
};

inline crash_reporter_backend& current_crash_reporter() { return service_slot<crash_reporter_backend>::current(); }

// The calls of the current backend.
inline std::unique_ptr<crash_reporter_options> new_crash_reporter_options() {
    return current_crash_reporter().new_options();
}
inline int start_crash_reporting(std::unique_ptr<crash_reporter_options> options) {
    return current_crash_reporter().start(std::move(options));
}
inline void start_crash_reporting_session() { current_crash_reporter().start_session(); }
inline void end_crash_reporting_session() { current_crash_reporter().end_session(); }
inline int close_crash_reporting() { return current_crash_reporter().close(); }

}  // namespace platform
}  // namespace wl
