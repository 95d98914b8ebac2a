// The window tree over the system on Windows (under wine in the
// cross-build's test run): texts of an edit control, a window whose thread
// stops answering, and the rights of a window's program.
#ifdef _WIN32

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <thread>

#include "platform/input.h"
#include "platform/window_tree.h"
#include "support/test_windows_win32.h"

namespace wl {
namespace platform {
namespace {

window_id id(HWND window) { return reinterpret_cast<window_id>(window); }

TEST(WindowTreeWin32Test, ReadsAndSetsTheTextOfAnEditControlWithinItsBuffer) {
    tests::test_windows windows;
    HWND frame = windows.create(L"Frame");
    ASSERT_NE(frame, nullptr);
    HWND edit = CreateWindowExW(0, L"Edit", L"https://example.com/\u00e9", WS_CHILD | WS_VISIBLE, 0, 0, 100, 20, frame,
                                nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(edit, nullptr);
    window_tree_service& tree = current_window_tree();
    EXPECT_EQ(tree.first_child(id(frame)), id(edit));
    EXPECT_EQ(tree.next_sibling(id(edit)), 0u);
    const window_class_name name = tree.class_name(id(edit), 1024);
    EXPECT_TRUE(name.succeeded);
    EXPECT_EQ(name.name, "Edit");
    EXPECT_EQ(tree.class_name(id(edit), 3).name, "Ed");  // cut to its buffer

    EXPECT_EQ(tree.text_length(id(edit)), 21);
    window_text text = tree.text(id(edit), 512);
    EXPECT_EQ(text.copied, 21);
    EXPECT_EQ(text.text, "https://example.com/\xC3\xA9");
    EXPECT_EQ(tree.text(id(edit), 9).text, "https://");

    EXPECT_TRUE(tree.set_text(id(edit), "https://block.example/"));
    EXPECT_EQ(tree.text(id(edit), 512).text, "https://block.example/");
    EXPECT_TRUE(tree.press_enter(id(edit)));

    const window_class_name gone = tree.class_name(0, 1024);
    EXPECT_FALSE(gone.succeeded);
    EXPECT_NE(gone.error, 0u);
}

TEST(WindowTreeWin32Test, WindowThatStopsAnsweringReadsAsEmptyInsteadOfHoldingTheCaller) {
    HANDLE created = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HWND edit = nullptr;
    std::thread owner([&] {
        edit = CreateWindowExW(0, L"Edit", L"https://example.com/", WS_POPUP, 0, 0, 100, 20, nullptr, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
        SetEvent(created);
        // Hangs: takes no messages until released (bounded).
        WaitForSingleObject(release, 30000);
        if (edit) DestroyWindow(edit);
    });
    ASSERT_EQ(WaitForSingleObject(created, 20000), WAIT_OBJECT_0);
    window_tree_service& tree = current_window_tree();
    if (edit) {
        EXPECT_EQ(tree.text_length(id(edit)), 0);
        EXPECT_EQ(tree.text(id(edit), 512).text, "");
        EXPECT_FALSE(tree.set_text(id(edit), "https://block.example/"));
        EXPECT_FALSE(tree.answers(id(edit)));
    }
    SetEvent(release);
    owner.join();
    CloseHandle(created);
    CloseHandle(release);
    ASSERT_NE(edit, nullptr);
}

TEST(WindowTreeWin32Test, AWindowThatAnswersAndProgramsOfTheSameRights) {
    tests::test_windows windows;
    HWND frame = windows.create(L"Frame");
    ASSERT_NE(frame, nullptr);
    window_tree_service& tree = current_window_tree();
    EXPECT_TRUE(tree.answers(id(frame)));
    EXPECT_TRUE(tree.answers(0));  // nothing to wait for
    // Its own windows, and another program of the same level (under wine
    // every process runs at one level), are typed into.
    EXPECT_FALSE(tree.runs_above_us(id(frame)));
    EXPECT_FALSE(current_keyboard().runs_above_us(id(frame)));
    EXPECT_FALSE(tree.runs_above_us(0));
    HWND shell = GetShellWindow();
    DWORD shell_process = 0;
    if (shell && GetWindowThreadProcessId(shell, &shell_process) && shell_process != GetCurrentProcessId()) {
        EXPECT_FALSE(tree.runs_above_us(id(shell)));
        EXPECT_FALSE(current_keyboard().runs_above_us(id(shell)));
    }
}

}  // namespace
}  // namespace platform
}  // namespace wl

#endif  // _WIN32
