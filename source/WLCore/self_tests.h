#pragma once
// The built-in self-tests that run at every start. Each test is one object
// derived from test_interface; constructing it registers it, destroying it
// unregisters it. run_self_tests runs the registered tests in registration
// order and writes one report line per test to the debug log.

#include <cstdint>
#include <string>
#include <vector>

#include "WLCore/noncopyable.h"
#include "WLCore/wl_time.h"
#include "platform/wide_text.h"

#if defined(__GNUC__)
#define WL_PRINTF_CHECK(format_index, first_argument) __attribute__((format(printf, format_index, first_argument)))
#else
#define WL_PRINTF_CHECK(format_index, first_argument)
#endif

namespace wl {
namespace tests {

class test_interface : public noncopyable {
public:
    explicit test_interface(const std::string& name);
    virtual ~test_interface();

    // The test's checks; false also marks the test as failed.
    virtual bool run() = 0;

    const std::string& name() const { return name_; }
    const std::string& failure_text() const { return failure_text_; }
    bool passed() const { return passed_; }

    // Called by the runner before each run.
    void reset();

    // Each check formats its message printf-style only when it fails, adds
    // it to the failure text and clears passed; later checks still run.
    // The result tells whether the check held.
    bool check_equal(bool actual, bool expected, const char* message, ...) WL_PRINTF_CHECK(4, 5);
    bool check_equal(std::int32_t actual, std::int32_t expected, const char* message, ...) WL_PRINTF_CHECK(4, 5);
    // Same length and same bytes, NULs included.
    bool check_equal(const std::string& actual, const std::string& expected, const char* message, ...)
        WL_PRINTF_CHECK(4, 5);
    bool check_equal(time_point actual, time_point expected, const char* message, ...) WL_PRINTF_CHECK(4, 5);
    bool check_equal(const wide_string& actual, const wide_string& expected, const char* message, ...)
        WL_PRINTF_CHECK(4, 5);
    // Fails when the two differ by more than 0.00001.
    bool check_close(float actual, float expected, const char* message, ...) WL_PRINTF_CHECK(4, 5);
    // Fails when the condition is true.
    bool fail_if(bool condition, const char* message, ...) WL_PRINTF_CHECK(3, 4);
    // Appends " ---> " + the formatted message + a line feed to the failure
    // text and clears passed; always false.
    bool fail(const char* message, ...) WL_PRINTF_CHECK(2, 3);

    // A string literal is neither a bool nor a text to compare by address.
    bool check_equal(const char*, const char*, const char*, ...) = delete;

private:
    std::string name_;
    std::string failure_text_;
    bool passed_ = true;
};

// The registered tests, in registration order.
std::vector<test_interface*> registered_tests();

// Runs every registered test once and reports each to the debug log (mask
// 0x2): "[  pass  ] " + name, or "[--FAIL--] " + name, a line feed and the
// failure lines. The debug log is silent while a test runs. An exception that
// leaves a test fails that test with the exception's text; the others still
// run and nothing leaves this function.
void run_self_tests();

}  // namespace tests
}  // namespace wl
