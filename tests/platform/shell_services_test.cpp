// The shell's small services: which addresses may reach the shell at all,
// texts cut where the notification area cuts them, the last error's text,
// and what the Linux stand-in tells the user.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/last_error.h"
#include "platform/notification_area.h"
#include "platform/shell.h"
#include "platform/single_instance.h"
#include "platform/unicode.h"
#include "support/fakes/fake_console.h"
#include "support/fakes/fake_shell.h"
#include "support/installed.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace wl {
namespace platform {
namespace {

TEST(ShellServicesTest, OnlyAbsoluteWebAddressesMayBeOpened) {
    struct address_case {
        const char* address;
        bool openable;
    };
    const std::vector<address_case> cases = {
        {"https://app.wendlow.example/dashboard", true},
        {"HTTP://app.wendlow.example/", true},
        {"https://localhost:8443/a?b=c#d", true},
        {"https://", false},
        {"https:///etc/passwd", false},
        {"https://?q", false},
        {"file:///C:/Windows/System32/calc.exe", false},
        {"C:\\Windows\\System32\\calc.exe", false},
        {"calc.exe", false},
        {"mailto:support@wendlow.example", false},
        {"javascript:alert(1)", false},
        {"wendlow://activate?token=x", false},
        {"https://a.example/ --new-window", false},
        {"https://a.example/\"&calc", false},
        {"https://a.example/\tx", false},
        {"https://a.example/\x7f", false},
        {"", false},
    };
    for (const auto& each : cases) EXPECT_EQ(is_openable_web_address(each.address), each.openable) << each.address;
}

TEST(ShellServicesTest, TextsAreCutInUtf16UnitsAndNeverInsideACharacter) {
    EXPECT_EQ(cut_utf16(std::string(200, 'a'), tip_limit).size(), 127u);
    EXPECT_EQ(cut_utf16("Wendlow", tip_limit), u"Wendlow");
    // U+00E9 is one unit, U+1F550 two.
    EXPECT_EQ(cut_utf16(std::string(126, 'a') + "\xC3\xA9z", tip_limit).size(), 127u);
    EXPECT_EQ(cut_utf16(std::string(126, 'a') + "\xF0\x9F\x95\x90", tip_limit).size(), 126u);
    EXPECT_EQ(cut_utf16(std::string(125, 'a') + "\xF0\x9F\x95\x90", tip_limit).size(), 127u);
    EXPECT_EQ(cut_utf16("", 0), u"");
}

TEST(ShellServicesTest, MailboxTextEndsAtTheFirstNulOrTheEnd) {
    const char bytes[] = {'w', 'e', 'n', '\0', 'x', 'y'};
    EXPECT_EQ(mailbox_text(bytes, sizeof bytes), "wen");
    EXPECT_EQ(mailbox_text(bytes + 4, 2), "xy");
    EXPECT_EQ(mailbox_text(bytes + 3, 3), "");
}

TEST(ShellServicesTest, LastErrorTextIsEmptyForNoErrorAndHasNoTrailingLineBreak) {
#ifdef _WIN32
    SetLastError(0);
    EXPECT_EQ(GetLastErrorAsString(), "");
    SetLastError(ERROR_FILE_NOT_FOUND);
    const std::string text = GetLastErrorAsString();
    EXPECT_FALSE(text.empty());
    EXPECT_NE(text.back(), '\n');
    EXPECT_NE(text.back(), '\r');
    EXPECT_NE(text.back(), ' ');
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND)) << "reading it leaves it";
#else
    errno = 0;
    EXPECT_EQ(GetLastErrorAsString(), "");
    errno = ENOENT;
    EXPECT_EQ(GetLastErrorAsString(), "No such file or directory");
    EXPECT_EQ(errno, ENOENT);
#endif
    EXPECT_EQ(error_code_text(0), "");
}

TEST(ShellServicesTest, FakeShellTriesTheAttemptsInOrderUpToTheFirstThatOpens) {
    tests::installed<tests::fake_shell> shell;
    shell.set_attempt_results({2, 5, 42});
    const open_report report = current_shell().open_address("https://app.wendlow.example/");
    ASSERT_EQ(report.attempts.size(), 3u);
    EXPECT_EQ(report.attempts[0].name, "open with empty param");
    EXPECT_EQ(report.attempts[1].name, "open with null param");
    EXPECT_EQ(report.attempts[2].name, "rundll32 with empty param");
    EXPECT_EQ(report.attempts[0].error_text, "Access is denied.");
    EXPECT_TRUE(report.opened());
    EXPECT_TRUE(current_shell().open_address("file:///etc/passwd").refused);
    EXPECT_EQ(shell.opened(), std::vector<std::string>{"https://app.wendlow.example/"});
}

#ifndef _WIN32
TEST(ShellServicesTest, LinuxStandInTellsTheUserAndAnswersConfirmBoxesByItsSetting) {
    tests::installed<tests::fake_console> console;
    shell_service& shell = service_slot<shell_service>::system();
    EXPECT_TRUE(shell.open_address("https://app.wendlow.example/").opened());
    EXPECT_TRUE(shell.open_address("calc.exe").refused);
    shell.show_message_box("Debug log was successfully received by the server.", "");
    setenv("WENDLOW_CONFIRM_ANSWER", "ok", 1);
    EXPECT_TRUE(shell.show_confirm_box("There is an update of Wendlow available.", "Wendlow Update Check"));
    unsetenv("WENDLOW_CONFIRM_ANSWER");
    EXPECT_FALSE(shell.show_confirm_box("There is an update of Wendlow available.", "Wendlow Update Check"));
    EXPECT_TRUE(shell.set_clipboard_text("support \xC3\xA9"));
    EXPECT_EQ(shell.clipboard_text(), std::optional<std::string>("support \xC3\xA9"));
    EXPECT_TRUE(shell.play_sound_file("/opt/wendlow/wlx/assets/Alert.wav"));
    EXPECT_EQ(console.lines(),
              (std::vector<std::string>{
                  "Open in the browser: https://app.wendlow.example/", "Not opened (not a web address): calc.exe",
                  "Message box: Debug log was successfully received by the server. [OK]",
                  "Confirm box: Wendlow Update Check: There is an update of Wendlow available. [OK]",
                  "Confirm box: Wendlow Update Check: There is an update of Wendlow available. [Cancel]",
                  "Copied to the clipboard: 10 bytes", "Sound: /opt/wendlow/wlx/assets/Alert.wav"}));
}
#endif

}  // namespace
}  // namespace platform
}  // namespace wl
