// The accessibility tree over the system on Windows (under wine in the
// cross-build's test run): a window that answers with its client objects,
// and the time limit of one reading, on the program's clock.
#ifdef _WIN32

#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <thread>

#include "platform/accessibility.h"
#include "support/fakes/fake_clock.h"
#include "support/installed.h"
#include "support/test_windows_win32.h"

namespace wl {
namespace platform {
namespace {

class AccessibilityWin32Test : public ::testing::Test {
protected:
    static accessibility_service& service() { return service_slot<accessibility_service>::system(); }
};

TEST_F(AccessibilityWin32Test, TheReadingThreadIsInTheMultithreadedApartment) {
    // A thread of its own, as the scanning thread is.
    std::thread([] {
        const result_code started = service().thread_started();
        EXPECT_GE(started, 0);
        APTTYPE type = APTTYPE_CURRENT;
        APTTYPEQUALIFIER qualifier = APTTYPEQUALIFIER_NONE;
        EXPECT_EQ(CoGetApartmentType(&type, &qualifier), S_OK);
        EXPECT_EQ(type, APTTYPE_MTA);  // no message pump to keep
        if (started >= 0) service().thread_ended();
    }).join();
}

TEST_F(AccessibilityWin32Test, AReadingPastItsLimitAsksNothingMore) {
    ::wl::tests::installed<::wl::tests::fake_clock> clock;
    ::wl::tests::accessible_windows windows;
    if (!windows.show_edit(L"https://example.com/")) GTEST_SKIP() << "the window did not come to the front";
    accessible_window window = service().foreground_object();
    ASSERT_EQ(window.result, result_ok);
    ASSERT_NE(window.root, nullptr);
    const accessible_count count = window.root->child_count();
    EXPECT_TRUE(count.succeeded);
    EXPECT_EQ(count.count, 1);
    accessible_children children = window.root->children(count.count);
    ASSERT_TRUE(children.complete);
    ASSERT_EQ(children.entries.size(), 1u);
    ASSERT_NE(children.entries[0], nullptr);
    EXPECT_EQ(children.entries[0]->role().number, accessible_role_text);

    clock.advance(accessible_reading_limit);
    // Every object of the reading, the root and those found since.
    const accessible_count late = window.root->child_count();
    EXPECT_FALSE(late.succeeded);
    EXPECT_EQ(late.result, result_cancelled);
    const accessible_text value = children.entries[0]->value();
    EXPECT_EQ(value.what, accessible_text::kind::none);
    EXPECT_EQ(value.result, result_cancelled);

    // The next reading has a limit of its own.
    accessible_window next = service().foreground_object();
    ASSERT_NE(next.root, nullptr);
    EXPECT_TRUE(next.root->child_count().succeeded);
}

}  // namespace
}  // namespace platform
}  // namespace wl

#endif  // _WIN32
