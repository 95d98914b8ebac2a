#include "desktop/shell/webview_runtime_installer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "WLCore/debug_log.h"
#include "WLCore/windows_system.h"
#include "WLCore/wl_utf8.h"
#include "support/data_folder_guard.h"
#include "support/fakes/fake_process.h"
#include "support/installed.h"
#include "support/temp_folder.h"

namespace wl {
namespace {

using platform::installer_start;
using result = webview_runtime_installer::result;

TEST(WebviewRuntimeInstallerTest, LivesBesideTheProgramAndRunsSilentlyWithItsPathQuoted) {
    const std::string installer = webview_runtime_installer::path_in("C:/Program Files/Wendlow");
    EXPECT_EQ(installer, "C:/Program Files/Wendlow/MicrosoftEdgeWebview2Setup.exe");
    EXPECT_EQ(webview_runtime_installer::command_line(installer),
              u"\"C:\\Program Files\\Wendlow\\MicrosoftEdgeWebview2Setup.exe\" /silent /install");
    EXPECT_EQ(webview_runtime_installer::path(),
              webview_runtime_installer::path_in(windows_system::get_exe_dir()));
}

TEST(WebviewRuntimeInstallerTest, IsPresentOnlyAsAFile) {
    tests::temp_folder folder;
    const std::string installer = webview_runtime_installer::path_in(folder.path());
    EXPECT_FALSE(webview_runtime_installer::present(installer));
    folder.make_folder("MicrosoftEdgeWebview2Setup.exe");
    EXPECT_FALSE(webview_runtime_installer::present(installer)) << "a folder of that name";
    tests::temp_folder other;
    other.write_file("MicrosoftEdgeWebview2Setup.exe", "MZ");
    EXPECT_TRUE(webview_runtime_installer::present(webview_runtime_installer::path_in(other.path())));
}

TEST(WebviewRuntimeInstallerTest, RunsTheVerifiedInstallerAndReportsEachEnding) {
    tests::data_folder_guard data;
    tests::scoped_debug_log log(log_mask::error | log_mask::user_interface);
    tests::installed<tests::fake_process> process;
    const std::string installer = "C:/Wendlow/MicrosoftEdgeWebview2Setup.exe";

    process.set_exit_code(0x80040005u);
    const result ran = webview_runtime_installer::run(installer);
    EXPECT_EQ(ran.what, result::outcome::ran);
    EXPECT_EQ(ran.exit_code, 0x80040005u);
    ASSERT_EQ(process.starts().size(), 1u);
    const tests::fake_process::started_installer started = process.starts()[0];
    EXPECT_TRUE(started.waited);
    EXPECT_EQ(started.installer, installer);
    EXPECT_EQ(started.command_line, "\"C:\\Wendlow\\MicrosoftEdgeWebview2Setup.exe\" /silent /install");
    EXPECT_EQ(started.expected_signer, webview_runtime_installer::signer());
    EXPECT_FALSE(webview_runtime_installer::signer().empty()) << "an installer anyone signed would run";

    installer_start refusal;
    refusal.result = installer_start::outcome::refused;
    refusal.reason = "the installer is not signed";
    process.set_start_answer(refusal);
    const result refused = webview_runtime_installer::run(installer);
    EXPECT_EQ(refused.what, result::outcome::refused);
    EXPECT_EQ(refused.reason, "the installer is not signed");

    installer_start failure;
    failure.result = installer_start::outcome::failed;
    failure.error_code = 5;
    process.set_start_answer(failure);
    const result not_started = webview_runtime_installer::run(installer);
    EXPECT_EQ(not_started.what, result::outcome::not_started);
    EXPECT_EQ(not_started.error_code, 5u);

    const std::string lines = tests::scoped_debug_log::contents();
    EXPECT_NE(lines.find(":64:[windows_ui]WEBVIEW2: bootstrapper exit code 2147745797\n"), std::string::npos) << lines;
    EXPECT_NE(lines.find(":2:[windows_ui]WEBVIEW2: bootstrapper refused: the installer is not signed\n"),
              std::string::npos);
    EXPECT_NE(lines.find(":2:[windows_ui]WEBVIEW2: bootstrapper could not be started, error 5\n"), std::string::npos);
}

TEST(WebviewRuntimeInstallerTest, WaitsOnAThreadOfItsOwnAndReportsFromThere) {
    tests::installed<tests::fake_process> process;
    process.set_exit_code(0);
    process.hold_starts();

    std::mutex mutex;
    std::condition_variable changed;
    bool finished = false;
    result reported;
    std::thread::id reported_on;
    webview_runtime_installer::start("C:/Wendlow/MicrosoftEdgeWebview2Setup.exe", [&](const result& ended) {
        std::lock_guard<std::mutex> lock(mutex);
        reported = ended;
        reported_on = std::this_thread::get_id();
        finished = true;
        changed.notify_all();
    });
    // The caller is back while the installer still runs.
    ASSERT_TRUE(process.await_held_start());
    {
        std::lock_guard<std::mutex> lock(mutex);
        EXPECT_FALSE(finished);
    }
    process.release_starts();
    std::unique_lock<std::mutex> lock(mutex);
    ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(20), [&] { return finished; }));
    EXPECT_EQ(reported.what, result::outcome::ran);
    EXPECT_NE(reported_on, std::this_thread::get_id());
}

// The system's own service: nothing unverified ever starts. Under wine the
// checks are Windows' own; Linux verifies no Windows installer at all.
TEST(WebviewRuntimeInstallerTest, TheSystemRefusesAMissingOrUnsignedInstaller) {
    tests::temp_folder folder;
    const std::string installer = webview_runtime_installer::path_in(folder.path());
    const result missing = webview_runtime_installer::run(installer);
    EXPECT_EQ(missing.what, result::outcome::refused) << "not there";
    EXPECT_FALSE(missing.reason.empty());

    folder.write_file("MicrosoftEdgeWebview2Setup.exe", "MZ this is no signed program");
    const result unsigned_file = webview_runtime_installer::run(installer);
    EXPECT_EQ(unsigned_file.what, result::outcome::refused) << "not signed";
    EXPECT_FALSE(unsigned_file.reason.empty());
}

}  // namespace
}  // namespace wl
