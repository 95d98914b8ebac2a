#include "WLCore/self_tests.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <exception>
#include <mutex>

#include "WLCore/debug_log.h"

namespace wl {
namespace tests {

namespace {

struct test_registry {
    std::mutex mutex;
    std::vector<test_interface*> tests;
};

// Created on first use, by the first test's constructor, so it outlives
// every test that registers (static objects die in reverse order).
test_registry& registry() {
    static test_registry instance;
    return instance;
}

std::string format_message(const char* message, va_list arguments) {
    if (!message) return std::string();
    va_list measure;
    va_copy(measure, arguments);
    int length = std::vsnprintf(nullptr, 0, message, measure);
    va_end(measure);
    if (length < 0) return message;
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    std::vsnprintf(&text[0], text.size(), message, arguments);
    text.resize(static_cast<std::size_t>(length));
    return text;
}

// Clears the silence flag however the test ends.
struct silence_guard {
    silence_guard() { self_test_running = true; }
    ~silence_guard() { self_test_running = false; }
    silence_guard(const silence_guard&) = delete;
    silence_guard& operator=(const silence_guard&) = delete;
};

}  // namespace

#define WL_FAIL_WITH_MESSAGE()                                      \
    do {                                                            \
        va_list arguments;                                          \
        va_start(arguments, message);                               \
        std::string text = format_message(message, arguments);      \
        va_end(arguments);                                          \
        failure_text_ += " ---> ";                                  \
        failure_text_ += text;                                      \
        failure_text_ += '\n';                                      \
        passed_ = false;                                            \
    } while (false)

test_interface::test_interface(const std::string& name) : name_(name) {
    test_registry& list = registry();
    std::lock_guard<std::mutex> lock(list.mutex);
    list.tests.push_back(this);
}

test_interface::~test_interface() {
    test_registry& list = registry();
    std::lock_guard<std::mutex> lock(list.mutex);
    list.tests.erase(std::remove(list.tests.begin(), list.tests.end(), this), list.tests.end());
}

void test_interface::reset() {
    failure_text_.clear();
    passed_ = true;
}

bool test_interface::fail(const char* message, ...) {
    WL_FAIL_WITH_MESSAGE();
    return false;
}

bool test_interface::fail_if(bool condition, const char* message, ...) {
    if (!condition) return true;
    WL_FAIL_WITH_MESSAGE();
    return false;
}

bool test_interface::check_equal(bool actual, bool expected, const char* message, ...) {
    if (actual == expected) return true;
    WL_FAIL_WITH_MESSAGE();
    return false;
}

bool test_interface::check_equal(std::int32_t actual, std::int32_t expected, const char* message, ...) {
    if (actual == expected) return true;
    WL_FAIL_WITH_MESSAGE();
    return false;
}

bool test_interface::check_equal(const std::string& actual, const std::string& expected, const char* message,
                                 ...) {
    if (actual == expected) return true;
    WL_FAIL_WITH_MESSAGE();
    return false;
}

bool test_interface::check_equal(time_point actual, time_point expected, const char* message, ...) {
    if (actual == expected) return true;
    WL_FAIL_WITH_MESSAGE();
    return false;
}

bool test_interface::check_equal(const wide_string& actual, const wide_string& expected, const char* message,
                                 ...) {
    if (actual == expected) return true;
    WL_FAIL_WITH_MESSAGE();
    return false;
}

bool test_interface::check_close(float actual, float expected, const char* message, ...) {
    // Written so that a NaN on either side fails too.
    if (std::fabs(actual - expected) <= 0.00001f) return true;
    WL_FAIL_WITH_MESSAGE();
    return false;
}

#undef WL_FAIL_WITH_MESSAGE

std::vector<test_interface*> registered_tests() {
    test_registry& list = registry();
    std::lock_guard<std::mutex> lock(list.mutex);
    return list.tests;
}

void run_self_tests() {
    debug_log::write("Running Wendlow Tests:\n", log_mask::error);
    for (test_interface* test : registered_tests()) {
        const std::string name = test->name();
        bool result = false;
        std::string escaped;
        {
            silence_guard silence;
            test->reset();
            try {
                result = test->run();
            } catch (const std::exception& error) {
                escaped = error.what();
                if (escaped.empty()) escaped = "(no text)";
            } catch (...) {
                escaped = "(not a standard exception)";
            }
        }
        if (!escaped.empty()) {
            test->fail("an exception left the test: %s", escaped.c_str());
            result = false;
        }
        if (result && test->passed())
            debug_log::write("[  pass  ] " + name, log_mask::error);
        else
            debug_log::write("[--FAIL--] " + name + "\n" + test->failure_text(), log_mask::error);
    }
}

}  // namespace tests
}  // namespace wl
