#include "WLCore/wl_error.h"

#include <gtest/gtest.h>

#include <string>

namespace wl {
namespace {

TEST(ReportError, FalseConditionReturnsToTheCaller) {
    int reached = 0;
    report_error(false, __FILE__, __LINE__, "not fatal %d %s", 1, "text");
    ++reached;
    report_error(false, __FILE__, __LINE__, "%s", std::string(10000, 'x').c_str());
    ++reached;
    EXPECT_EQ(reached, 2);
}

#if GTEST_HAS_DEATH_TEST

class ReportErrorFatal : public testing::Test {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(ReportErrorFatal, TrueConditionEndsTheProcessWithTheFormattedText) {
    EXPECT_DEATH(report_error(true, __FILE__, __LINE__, "value %d of %s", 42, "kind"), "value 42 of kind");
}

TEST_F(ReportErrorFatal, ReportNamesTheReporterAndItsCondition) {
    EXPECT_DEATH(report_error(true, "caller.cpp", 7, "boom"),
                 "wl_error.cpp:43: .*0 && buffer && .Error Condition Failed.");
}

// Text beyond 4095 bytes is cut, never written past the buffer.
TEST_F(ReportErrorFatal, LongTextIsCutAt4095Bytes) {
    const std::string text = std::string(4090, 'a') + "TAILMARK";
    EXPECT_DEATH(report_error(true, __FILE__, __LINE__, "%s", text.c_str()), "aTAILM\r?\nwl_error");
}

#endif  // GTEST_HAS_DEATH_TEST

}  // namespace
}  // namespace wl
