#include "platform/crash_reporter_backend.h"

#include <mutex>
#include <vector>

#include "platform/crash_reporter_driver.h"

namespace wl {
namespace platform {
namespace {

struct reporter_state {
    std::mutex lock;
    std::vector<crash_reporter_call> calls;
    int start_result = 0;
    bool started = false;
    bool session_running = false;
};

reporter_state& state() {
    static reporter_state instance;
    return instance;
}

void record(crash_reporter_call call) {
    reporter_state& current = state();
    std::lock_guard<std::mutex> guard(current.lock);
    current.calls.push_back(std::move(call));
}

crash_reporter_call named(const char* name) {
    crash_reporter_call call;
    call.name = name;
    return call;
}

class recorded_options : public crash_reporter_options {
public:
    void set_dsn(const std::string& dsn) override { text("set_dsn", dsn); }
    void set_release(const std::string& release) override { text("set_release", release); }
    void set_database_path(const wide_string& path) override { wide("set_database_path", path); }
    void set_handler_path(const wide_string& path) override { wide("set_handler_path", path); }
    void set_auto_session_tracking(int enabled) override { number("set_auto_session_tracking", enabled); }
    void set_debug(int enabled) override { number("set_debug", enabled); }
    void set_system_crash_reporter_enabled(int enabled) override {
        number("set_system_crash_reporter_enabled", enabled);
    }

private:
    static void text(const char* name, const std::string& value) {
        crash_reporter_call call = named(name);
        call.text = value;
        record(std::move(call));
    }
    static void wide(const char* name, const wide_string& value) {
        crash_reporter_call call = named(name);
        call.path = value;
        record(std::move(call));
    }
    static void number(const char* name, int value) {
        crash_reporter_call call = named(name);
        call.value = value;
        record(std::move(call));
    }
};

}  // namespace

std::unique_ptr<crash_reporter_options> new_crash_reporter_options() {
    record(named("options_new"));
    return std::make_unique<recorded_options>();
}

int start_crash_reporting(std::unique_ptr<crash_reporter_options> options) {
    reporter_state& current = state();
    std::lock_guard<std::mutex> guard(current.lock);
    current.calls.push_back(named("init"));
    current.started = options != nullptr && current.start_result == 0;
    return options ? current.start_result : 1;
}

void start_crash_reporting_session() {
    reporter_state& current = state();
    std::lock_guard<std::mutex> guard(current.lock);
    current.calls.push_back(named("start_session"));
    if (current.started) current.session_running = true;
}

void end_crash_reporting_session() {
    reporter_state& current = state();
    std::lock_guard<std::mutex> guard(current.lock);
    current.calls.push_back(named("end_session"));
    current.session_running = false;
}

int close_crash_reporting() {
    reporter_state& current = state();
    std::lock_guard<std::mutex> guard(current.lock);
    current.calls.push_back(named("close"));
    // Closing ends a session that is still open, as the library does.
    current.session_running = false;
    current.started = false;
    return 0;
}

std::vector<crash_reporter_call> crash_reporter_calls() {
    reporter_state& current = state();
    std::lock_guard<std::mutex> guard(current.lock);
    return current.calls;
}

void reset_crash_reporter(int start_result) {
    reporter_state& current = state();
    std::lock_guard<std::mutex> guard(current.lock);
    current.calls.clear();
    current.start_result = start_result;
    current.started = false;
    current.session_running = false;
}

bool crash_reporter_started() {
    reporter_state& current = state();
    std::lock_guard<std::mutex> guard(current.lock);
    return current.started;
}

bool crash_reporter_session_running() {
    reporter_state& current = state();
    std::lock_guard<std::mutex> guard(current.lock);
    return current.session_running;
}

}  // namespace platform
}  // namespace wl
