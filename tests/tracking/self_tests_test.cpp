// The whole built-in self-test suite as the program entry runs it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "WLCore/debug_log.h"
#include "WLCore/self_tests.h"
#include "tracking/self_test_suite.h"
#include "support/data_folder_guard.h"
#include "support/time_zone_guard.h"

namespace {

const std::vector<std::string> running_order = {
    "dynamic_structure_test", "file_uuid_from_path_test", "time_from_string_test",   "invalid_time_test",
    "time_math_test",         "utf8_from_utf16_test",     "utf8_to_utf16_test",      "utf8_wide_test",
    "utf8_sanitize_test",     "utf8_truncate_test",       "csv_escape_test",         "activity_entry_to_csv_test",
    "compress_string_gzip_test",
};

// Every line of the log without its time stamp and mask.
std::vector<std::string> log_texts(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        const std::size_t first = line.find(':');
        const std::size_t second = first == std::string::npos ? first : line.find(':', first + 1);
        lines.push_back(second == std::string::npos ? line : line.substr(second + 1));
        at = end + 1;
    }
    return lines;
}

class SelfTestSuiteTest : public testing::Test {
protected:
    wl::tests::data_folder_guard folder_;
    // Every category on, so that a utility's own line would show if it
    // slipped through while a test runs.
    wl::tests::scoped_debug_log log_{0xFFFFFFFF};
};

TEST_F(SelfTestSuiteTest, RegistrationHoldsTheThirteenTestsInRunningOrderOnce) {
    wl::tests::register_self_tests();
    wl::tests::register_self_tests();
    std::vector<std::string> names;
    for (wl::tests::test_interface* test : wl::tests::registered_tests()) names.push_back(test->name());
    EXPECT_EQ(names, running_order);
}

TEST_F(SelfTestSuiteTest, CorrectBuildReportsThirteenPassLinesAndNothingElse) {
    for (const char* zone : {"UTC0", "EST5EDT", "CET-1CEST"}) {
        wl::tests::time_zone_guard guard(zone);
        wl::debug_log::restart();
        wl::tests::register_self_tests();
        wl::tests::run_self_tests();

        std::vector<std::string> expected = {"Running Wendlow Tests:", ""};
        for (const std::string& name : running_order) expected.push_back("[  pass  ] " + name);
        const std::string text = wl::tests::scoped_debug_log::contents();
        EXPECT_EQ(log_texts(text), expected) << "in " << zone << ":\n" << text;
        // Every report line is an error-category line (mask 2).
        EXPECT_EQ(text.find(":2:Running Wendlow Tests:\n"), 15u) << text;
    }
}

// A deliberately broken case next to the real ones.
class broken_time_math_test : public wl::tests::test_interface {
public:
    broken_time_math_test() : test_interface("broken_time_math_test") {}
    bool run() override {
        check_equal(wl::time_point{1}, wl::time_point{2}, "mismatched expectation a");
        check_equal(std::string("x"), std::string("x"), "holds");
        fail_if(true, "mismatched expectation %c", 'b');
        return true;
    }
};

TEST_F(SelfTestSuiteTest, FailingCaseShowsItsFailMarkerAndArrowLinesAmongThePasses) {
    wl::tests::register_self_tests();
    broken_time_math_test broken;
    wl::tests::run_self_tests();
    const std::string text = wl::tests::scoped_debug_log::contents();
    const std::vector<std::string> lines = log_texts(text);

    std::vector<std::string> expected = {"Running Wendlow Tests:", ""};
    for (const std::string& name : running_order) expected.push_back("[  pass  ] " + name);
    expected.insert(expected.end(), {"[--FAIL--] broken_time_math_test", " ---> mismatched expectation a",
                                     " ---> mismatched expectation b", ""});
    EXPECT_EQ(lines, expected) << text;
}

}  // namespace
