#include "platform/crash_reporter_backend.h"

#include <mutex>

namespace wl {
namespace platform {
namespace {

// What the program told the library, kept as it would keep it.
class kept_options : public crash_reporter_options {
public:
    void set_dsn(const std::string& value) override { dsn = value; }
    void set_release(const std::string& value) override { release = value; }
    void set_database_path(const wide_string& path) override { database_path = path; }
    void set_handler_path(const wide_string& path) override { handler_path = path; }
    void set_auto_session_tracking(int enabled) override { auto_session_tracking = enabled; }
    void set_debug(int enabled) override { debug = enabled; }
    void set_system_crash_reporter_enabled(int enabled) override { system_crash_reporter_enabled = enabled; }

    std::string dsn;
    std::string release;
    wide_string database_path;
    wide_string handler_path;
    int auto_session_tracking = 0;
    int debug = 0;
    int system_crash_reporter_enabled = 0;
};

// The stand-in for the library: starts, runs sessions and closes, and
// reports nothing.
class stand_in_crash_reporter : public crash_reporter_backend {
public:
    std::unique_ptr<crash_reporter_options> new_options() override { return std::make_unique<kept_options>(); }

    int start(std::unique_ptr<crash_reporter_options> options) override {
        if (!options) return 1;
        std::lock_guard<std::mutex> guard(lock_);
        options_ = std::move(options);
        return 0;
    }
    void start_session() override {}
    void end_session() override {}
    int close() override {
        std::lock_guard<std::mutex> guard(lock_);
        options_.reset();
        return 0;
    }

private:
    std::mutex lock_;
    std::unique_ptr<crash_reporter_options> options_;
};

}  // namespace

template <>
crash_reporter_backend& service_slot<crash_reporter_backend>::system() {
    static stand_in_crash_reporter instance;
    return instance;
}

}  // namespace platform
}  // namespace wl
