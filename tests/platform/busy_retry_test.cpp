#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif

#include <atomic>
#include <string>
#include <system_error>
#include <thread>

#include "platform/busy_retry.h"
#include "platform/files.h"
#include "platform/new_files.h"
#include "platform/unicode.h"
#include "support/fakes/fake_clock.h"
#include "support/installed.h"
#include "support/temp_folder.h"

namespace {

using wl::platform::unicode::utf8_to_utf16;

TEST(BusyRetryTest, ABusyFailureIsTriedAgainFiveTimesWithGrowingWaits) {
    wl::tests::installed<wl::tests::fake_clock> clock;
    std::atomic<int> tries{0};
    std::error_code error;
    bool result = true;
    std::thread worker([&] {
        result = wl::platform::retry_while_busy(
            [&] {
                ++tries;
                error = std::make_error_code(std::errc::device_or_resource_busy);
                return false;
            },
            [](const std::error_code&) { return true; }, error);
    });
    for (int wait = 0; wait < 4; ++wait) {
        ASSERT_TRUE(clock.await_waiting(1));
        clock.advance(wl::platform::busy_retry_wait(wait));
        for (int spin = 0; spin < 2000000 && tries.load() == wait + 1; ++spin) std::this_thread::yield();
    }
    worker.join();
    EXPECT_FALSE(result);
    EXPECT_EQ(tries.load(), 5);
    EXPECT_EQ(wl::platform::busy_retry_wait(0).count() + wl::platform::busy_retry_wait(1).count() +
                  wl::platform::busy_retry_wait(2).count() + wl::platform::busy_retry_wait(3).count(),
              750);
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
    wl::tests::installed<wl::tests::fake_clock> clock;
    std::error_code error;
    bool moved = false;
    std::thread worker([&] {
        moved = wl::platform::move_file(utf8_to_utf16(folder.file("held.txt")), utf8_to_utf16(folder.file("moved.txt")),
                                        error);
    });
    ASSERT_TRUE(clock.await_waiting(1)) << "the first try did not fail as busy";
    let_go();
    clock.advance(wl::platform::busy_retry_wait(0));
    worker.join();
    EXPECT_TRUE(moved) << error.message();
    EXPECT_TRUE(folder.exists("moved.txt"));
}

TEST_F(HeldFileTest, ARemovalThatStaysBlockedFailsAfterItsTries) {
    wl::tests::installed<wl::tests::fake_clock> clock;
    std::error_code error;
    std::atomic<bool> done{false};
    bool removed = true;
    std::thread worker([&] {
        removed = wl::platform::remove_file(utf8_to_utf16(folder.file("held.txt")), error);
        done = true;
    });
    for (int wait = 0; wait < 4 && !done.load(); ++wait) {
        if (!clock.await_waiting(1, std::chrono::seconds(5))) break;
        clock.advance(wl::platform::busy_retry_wait(wait));
    }
    worker.join();
    EXPECT_FALSE(removed);
    EXPECT_TRUE(wl::platform::held_by_another_program(error)) << error.message();
    EXPECT_TRUE(folder.exists("held.txt"));
}
#endif

}  // namespace
