#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif

#include <string>
#include <system_error>
#include <vector>

#include "platform/busy_retry.h"
#include "platform/files.h"
#include "platform/unicode.h"
#include "support/fakes/fake_busy_retry_pause.h"
#include "support/installed.h"
#include "support/temp_folder.h"

namespace {

using wl::platform::unicode::utf8_to_utf16;

TEST(BusyRetryTest, ABusyFailureIsTriedAgainFiveTimesWithGrowingPauses) {
    wl::tests::installed<wl::tests::fake_busy_retry_pause> pauses;
    int tries = 0;
    std::error_code error;
    EXPECT_FALSE(wl::platform::retry_while_busy(
        [&] {
            ++tries;
            error = std::make_error_code(std::errc::device_or_resource_busy);
            return false;
        },
        [](const std::error_code&) { return true; }, error));
    EXPECT_EQ(tries, 5);
    using ms = std::chrono::milliseconds;
    EXPECT_EQ(pauses.pauses(), (std::vector<ms>{ms(50), ms(100), ms(200), ms(400)})) << "under a second in all";
}

TEST(BusyRetryTest, TheTryAfterTheOtherProgramLetGoSucceeds) {
    wl::tests::installed<wl::tests::fake_busy_retry_pause> pauses;
    bool held = true;
    pauses.at_pause(2, [&] { held = false; });
    int tries = 0;
    std::error_code error;
    EXPECT_TRUE(wl::platform::retry_while_busy(
        [&] {
            ++tries;
            if (!held) return true;
            error = std::make_error_code(std::errc::device_or_resource_busy);
            return false;
        },
        [](const std::error_code&) { return true; }, error));
    EXPECT_EQ(tries, 3);
}

TEST(BusyRetryTest, AnyOtherFailureCountsAtOnce) {
    int tries = 0;
    std::error_code error;
    EXPECT_FALSE(wl::platform::retry_while_busy(
        [&] {
            ++tries;
            error = std::make_error_code(std::errc::no_such_file_or_directory);
            return false;
        },
        [](const std::error_code&) { return false; }, error));
    EXPECT_EQ(tries, 1);
}

TEST(BusyRetryTest, RemovingWhatIsNotThereIsDone) {
    wl::tests::temp_folder folder;
    std::error_code error;
    EXPECT_TRUE(wl::platform::remove_file(utf8_to_utf16(folder.file("nothing")), error));
    folder.write_file("file", "x");
    EXPECT_TRUE(wl::platform::remove_file(utf8_to_utf16(folder.file("file")), error));
    EXPECT_FALSE(folder.exists("file"));
}

#ifdef _WIN32
// A file that another program holds open without sharing deletion cannot be
// renamed or removed; once it lets go, the next try succeeds.
class HeldFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder.write_file("held.txt", "data");
        held = CreateFileW(reinterpret_cast<const wchar_t*>(utf8_to_utf16(folder.file("held.txt")).c_str()),
                           GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(held, INVALID_HANDLE_VALUE);
    }
    void TearDown() override {
        if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
    }
    void let_go() {
        CloseHandle(held);
        held = INVALID_HANDLE_VALUE;
    }

    wl::tests::temp_folder folder;
    HANDLE held = INVALID_HANDLE_VALUE;
};

TEST_F(HeldFileTest, ARenameSucceedsOnceTheOtherProgramLetsGo) {
    wl::tests::installed<wl::tests::fake_busy_retry_pause> pauses;
    pauses.at_pause(1, [&] { let_go(); });
    std::error_code error;
    EXPECT_TRUE(wl::platform::move_file(utf8_to_utf16(folder.file("held.txt")), utf8_to_utf16(folder.file("moved.txt")),
                                        error))
        << error.message();
    EXPECT_EQ(pauses.pauses().size(), 1u) << "the first try failed as busy, the second went through";
    EXPECT_TRUE(folder.exists("moved.txt"));
}

TEST_F(HeldFileTest, ARemovalThatStaysBlockedFailsAfterItsTries) {
    wl::tests::installed<wl::tests::fake_busy_retry_pause> pauses;
    std::error_code error;
    EXPECT_FALSE(wl::platform::remove_file(utf8_to_utf16(folder.file("held.txt")), error));
    EXPECT_TRUE(wl::platform::held_by_another_program(error)) << error.message();
    EXPECT_EQ(pauses.pauses().size(), 4u);
    EXPECT_TRUE(folder.exists("held.txt"));
}
#endif

}  // namespace
