#pragma once
// The crash-reporting library for tests: every call it received, in order,
// the start result it gives, and whether it is started and in a session.
//
//     wl::tests::installed<wl::tests::fake_crash_reporter> reporter;
//     reporter.calls();

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/crash_reporter_backend.h"

namespace wl {
namespace tests {

struct crash_reporter_call {
    std::string name;  // "options_new", "set_dsn", ..., "init", "start_session", "end_session", "close"
    std::string text;  // the argument of set_dsn and set_release
    wide_string path;  // the argument of set_database_path and set_handler_path
    int value = 0;     // the argument of the switches
};

class fake_crash_reporter : public platform::crash_reporter_backend {
public:
    using service = platform::crash_reporter_backend;

    explicit fake_crash_reporter(int start_result = 0) : start_result_(start_result) {}

    std::unique_ptr<platform::crash_reporter_options> new_options() override {
        record(named("options_new"));
        return std::make_unique<recorded_options>(*this);
    }
    int start(std::unique_ptr<platform::crash_reporter_options> options) override {
        std::lock_guard<std::mutex> guard(lock_);
        calls_.push_back(named("init"));
        started_ = options != nullptr && start_result_ == 0;
        return options ? start_result_ : 1;
    }
    void start_session() override {
        std::lock_guard<std::mutex> guard(lock_);
        calls_.push_back(named("start_session"));
        if (started_) session_running_ = true;
    }
    void end_session() override {
        std::lock_guard<std::mutex> guard(lock_);
        calls_.push_back(named("end_session"));
        session_running_ = false;
    }
    int close() override {
        std::lock_guard<std::mutex> guard(lock_);
        calls_.push_back(named("close"));
        // Closing ends a session that is still open, as the library does.
        session_running_ = false;
        started_ = false;
        return 0;
    }

    // Driver.
    std::vector<crash_reporter_call> calls() {
        std::lock_guard<std::mutex> guard(lock_);
        return calls_;
    }
    bool started() {
        std::lock_guard<std::mutex> guard(lock_);
        return started_;
    }
    bool session_running() {
        std::lock_guard<std::mutex> guard(lock_);
        return session_running_;
    }

private:
    class recorded_options : public platform::crash_reporter_options {
    public:
        explicit recorded_options(fake_crash_reporter& owner) : owner_(owner) {}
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
        void text(const char* name, const std::string& value) {
            crash_reporter_call call = named(name);
            call.text = value;
            owner_.record(std::move(call));
        }
        void wide(const char* name, const wide_string& value) {
            crash_reporter_call call = named(name);
            call.path = value;
            owner_.record(std::move(call));
        }
        void number(const char* name, int value) {
            crash_reporter_call call = named(name);
            call.value = value;
            owner_.record(std::move(call));
        }
        fake_crash_reporter& owner_;
    };

    static crash_reporter_call named(const char* name) {
        crash_reporter_call call;
        call.name = name;
        return call;
    }
    void record(crash_reporter_call call) {
        std::lock_guard<std::mutex> guard(lock_);
        calls_.push_back(std::move(call));
    }

    std::mutex lock_;
    std::vector<crash_reporter_call> calls_;
    int start_result_;
    bool started_ = false;
    bool session_running_ = false;
};

}  // namespace tests
}  // namespace wl
