// The self-test runner, its check helpers and the core cases.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "WLCore/debug_log.h"
#include "WLCore/self_test_cases.h"
#include "WLCore/self_tests.h"
#include "support/data_folder_guard.h"
#include "support/time_zone_guard.h"

namespace {

using wl::tests::test_interface;

// A test whose run() is given by the test body.
class scripted_test : public test_interface {
public:
    using body_type = bool (*)(scripted_test&);
    scripted_test(const std::string& name, body_type body) : test_interface(name), body_(body) {}
    bool run() override { return body_(*this); }

private:
    body_type body_;
};

bool passes(scripted_test& test) { return test.check_equal(true, true, "never shown"); }

bool fails_twice(scripted_test& test) {
    test.check_equal(std::string("got"), std::string("want"), "first check failed with %d", 1);
    test.check_equal(true, true, "a check that holds adds nothing");
    test.check_equal(2, 3, "second check failed: %s", "two is not three");
    return true;
}

bool returns_false(scripted_test&) { return false; }

bool throws_runtime_error(scripted_test& test) {
    test.fail("checked before the throw");
    throw std::runtime_error("the table could not be built");
}

bool throws_non_standard(scripted_test&) { throw 42; }

bool logs_while_running(scripted_test&) {
    wl::debug_log::write("a line from inside a test", 0x1);
    wl::debug_log::write("another line from inside a test", 0xFFFFFFFF);
    return true;
}

bool sees_silence_flag(scripted_test& test) { return test.check_equal(wl::self_test_running.load(), true, "flag"); }

class SelfTestRunnerTest : public testing::Test {
protected:
    wl::tests::data_folder_guard folder_;
    wl::tests::scoped_debug_log log_{0xFFFFFFFF};

    static std::string log_text() { return wl::tests::scoped_debug_log::contents(); }
};

TEST_F(SelfTestRunnerTest, PassingTestGivesOnePassLineAfterTheHeader) {
    scripted_test test("passing_case", &passes);
    wl::tests::run_self_tests();
    const std::string text = log_text();
    EXPECT_NE(text.find(":2:Running Wendlow Tests:\n\n"), std::string::npos) << text;
    EXPECT_NE(text.find(":2:[  pass  ] passing_case\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("[--FAIL--]"), std::string::npos) << text;
}

TEST_F(SelfTestRunnerTest, FailedChecksGiveOneEntryWithEveryArrowLineInOrder) {
    scripted_test test("failing_case", &fails_twice);
    wl::tests::run_self_tests();
    const std::string text = log_text();
    EXPECT_NE(text.find(":2:[--FAIL--] failing_case\n"
                        " ---> first check failed with 1\n"
                        " ---> second check failed: two is not three\n\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("[  pass  ] failing_case"), std::string::npos) << text;
    EXPECT_EQ(text.find("a check that holds"), std::string::npos) << text;
}

TEST_F(SelfTestRunnerTest, RunReturningFalseFailsWithoutArrowLines) {
    scripted_test test("false_case", &returns_false);
    wl::tests::run_self_tests();
    EXPECT_NE(log_text().find(":2:[--FAIL--] false_case\n\n"), std::string::npos) << log_text();
}

TEST_F(SelfTestRunnerTest, EscapingExceptionFailsThatTestOnlyAndTheRestStillRun) {
    scripted_test first("throwing_case", &throws_runtime_error);
    scripted_test second("odd_throw_case", &throws_non_standard);
    scripted_test third("after_the_throw", &passes);
    EXPECT_NO_THROW(wl::tests::run_self_tests());
    EXPECT_FALSE(wl::self_test_running.load());
    const std::string text = log_text();
    EXPECT_NE(text.find("[--FAIL--] throwing_case\n ---> checked before the throw\n ---> "), std::string::npos)
        << text;
    EXPECT_NE(text.find("the table could not be built\n"), std::string::npos) << text;
    EXPECT_NE(text.find("[--FAIL--] odd_throw_case\n ---> "), std::string::npos) << text;
    EXPECT_NE(text.find("[  pass  ] after_the_throw"), std::string::npos) << text;
}

TEST_F(SelfTestRunnerTest, NothingReachesTheLogWhileATestRuns) {
    scripted_test noisy("noisy_case", &logs_while_running);
    scripted_test flag("flag_case", &sees_silence_flag);
    wl::tests::run_self_tests();
    const std::string text = log_text();
    EXPECT_EQ(text.find("from inside a test"), std::string::npos) << text;
    EXPECT_NE(text.find("[  pass  ] noisy_case"), std::string::npos) << text;
    EXPECT_NE(text.find("[  pass  ] flag_case"), std::string::npos) << text;
    EXPECT_FALSE(wl::self_test_running.load());
    wl::debug_log::write("after the run", 0x2);
    EXPECT_NE(log_text().find("after the run"), std::string::npos);
}

TEST_F(SelfTestRunnerTest, TestsRunInRegistrationOrderAndADestroyedTestIsGone) {
    scripted_test first("order_1", &passes);
    {
        scripted_test gone("order_gone", &passes);
    }
    scripted_test second("order_2", &fails_twice);
    scripted_test third("order_3", &passes);
    wl::tests::run_self_tests();
    const std::string text = log_text();
    const std::size_t first_at = text.find("[  pass  ] order_1\n");
    const std::size_t second_at = text.find("[--FAIL--] order_2\n");
    const std::size_t third_at = text.find("[  pass  ] order_3\n");
    ASSERT_NE(first_at, std::string::npos) << text;
    ASSERT_NE(second_at, std::string::npos) << text;
    ASSERT_NE(third_at, std::string::npos) << text;
    EXPECT_LT(first_at, second_at);
    EXPECT_LT(second_at, third_at);
    EXPECT_EQ(text.find("order_gone"), std::string::npos) << text;
}

TEST_F(SelfTestRunnerTest, EachRunStartsAfreshFromThePreviousOutcome) {
    scripted_test test("twice_case", &fails_twice);
    wl::tests::run_self_tests();
    wl::tests::run_self_tests();
    const std::string text = log_text();
    // The second report holds the same two arrows, not four.
    const std::string entry = "[--FAIL--] twice_case\n ---> first check failed with 1\n"
                              " ---> second check failed: two is not three\n\n";
    const std::size_t first = text.find(entry);
    ASSERT_NE(first, std::string::npos) << text;
    EXPECT_NE(text.find(entry, first + entry.size()), std::string::npos) << text;
}

// The check helpers on their own, outside the runner.
class check_helper_probe : public test_interface {
public:
    check_helper_probe() : test_interface("check_helper_probe") {}
    bool run() override { return true; }
};

TEST(SelfTestCheckHelpersTest, TextsCompareEveryByteIncludingThoseAfterANul) {
    check_helper_probe probe;
    const std::string with_nul = std::string("ab\0c", 4);
    EXPECT_TRUE(probe.check_equal(with_nul, std::string("ab\0c", 4), "same"));
    EXPECT_TRUE(probe.passed());
    EXPECT_FALSE(probe.check_equal(with_nul, std::string("ab\0d", 4), "differs after the NUL"));
    EXPECT_FALSE(probe.check_equal(with_nul, std::string("ab"), "differs in length"));
    EXPECT_FALSE(probe.passed());
    EXPECT_EQ(probe.failure_text(), " ---> differs after the NUL\n ---> differs in length\n");
}

TEST(SelfTestCheckHelpersTest, EachKindComparesItsOwnValues) {
    check_helper_probe probe;
    EXPECT_TRUE(probe.check_equal(false, false, "bool"));
    EXPECT_FALSE(probe.check_equal(true, false, "bool %s", "differs"));
    EXPECT_TRUE(probe.check_equal(std::int32_t{-7}, std::int32_t{-7}, "int"));
    EXPECT_FALSE(probe.check_equal(std::int32_t{7}, std::int32_t{-7}, "int %d", 7));
    EXPECT_TRUE(probe.check_equal(wl::time_point{36000000000LL}, wl::time_point{36000000000LL}, "time"));
    EXPECT_FALSE(probe.check_equal(wl::time_point{36000000001LL}, wl::time_point{36000000000LL}, "time"));
    EXPECT_TRUE(probe.check_equal(wl::wide_string(u"a\xD83D"), wl::wide_string(u"a\xD83D"), "wide"));
    EXPECT_FALSE(probe.check_equal(wl::wide_string(u"a\xD83D"), wl::wide_string(u"a\xD83E"), "wide"));
    EXPECT_EQ(probe.failure_text(), " ---> bool differs\n ---> int 7\n ---> time\n ---> wide\n");
}

TEST(SelfTestCheckHelpersTest, CloseMeansWithinOneHundredThousandth) {
    struct row {
        float actual;
        float expected;
        bool holds;
    };
    const row rows[] = {
        {3.141f, 3.141f, true},      {1.0f, 1.000005f, true},   {1.0f, 0.999995f, true},
        {1.0f, 1.0001f, false},      {1.0f, 0.9999f, false},    {-2.0f, 2.0f, false},
    };
    for (const row& item : rows) {
        check_helper_probe probe;
        EXPECT_EQ(probe.check_close(item.actual, item.expected, "close"), item.holds) << item.actual << " " << item.expected;
        EXPECT_EQ(probe.passed(), item.holds);
    }
}

TEST(SelfTestCheckHelpersTest, FailIfFailsOnlyOnATrueCondition) {
    check_helper_probe probe;
    EXPECT_TRUE(probe.fail_if(false, "not shown"));
    EXPECT_TRUE(probe.passed());
    EXPECT_FALSE(probe.fail_if(true, "shown %s", "once"));
    EXPECT_EQ(probe.failure_text(), " ---> shown once\n");
}

TEST(SelfTestCheckHelpersTest, FailFormatsMessagesOfAnyLength) {
    check_helper_probe probe;
    const std::string long_part(5000, 'x');
    EXPECT_FALSE(probe.fail("[%s] %05d %.2f%%", long_part.c_str(), 42, 1.5));
    EXPECT_EQ(probe.failure_text(), " ---> [" + long_part + "] 00042 1.50%\n");
    probe.reset();
    EXPECT_TRUE(probe.passed());
    EXPECT_TRUE(probe.failure_text().empty());
}

TEST(SelfTestRegistryTest, ConstructionRegistersAndDestructionUnregisters) {
    const std::size_t before = wl::tests::registered_tests().size();
    {
        check_helper_probe probe;
        const auto tests = wl::tests::registered_tests();
        ASSERT_EQ(tests.size(), before + 1);
        EXPECT_EQ(tests.back(), &probe);
    }
    EXPECT_EQ(wl::tests::registered_tests().size(), before);
}

// Every core case passes against the real utilities, in several zones,
// since the time cases compare against local calendar conversions.
template <typename Case>
void expect_case_passes(const char* zone) {
    wl::tests::time_zone_guard guard(zone);
    Case test;
    test.reset();
    EXPECT_TRUE(test.run()) << test.name() << " in " << zone;
    EXPECT_TRUE(test.passed()) << test.name() << " in " << zone << ":\n" << test.failure_text();
}

TEST(CoreSelfTestCasesTest, EveryCorePassesAgainstTheRealUtilities) {
    for (const char* zone : {"UTC0", "EST5EDT", "CET-1CEST"}) {
        expect_case_passes<wl::tests::dynamic_structure_test>(zone);
        expect_case_passes<wl::tests::time_from_string_test>(zone);
        expect_case_passes<wl::tests::invalid_time_test>(zone);
        expect_case_passes<wl::tests::time_math_test>(zone);
        expect_case_passes<wl::tests::utf8_from_utf16_test>(zone);
        expect_case_passes<wl::tests::utf8_to_utf16_test>(zone);
        expect_case_passes<wl::tests::utf8_wide_test>(zone);
        expect_case_passes<wl::tests::utf8_sanitize_test>(zone);
        expect_case_passes<wl::tests::utf8_truncate_test>(zone);
        expect_case_passes<wl::tests::csv_escape_test>(zone);
        expect_case_passes<wl::tests::compress_string_gzip_test>(zone);
    }
}

}  // namespace
