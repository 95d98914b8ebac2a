#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>

#include "WLCore/filesystem.h"
#include "WLCore/folders.h"
#include "WLCore/strings.h"
#include "WLCore/windows_system.h"
#include "WLCore/wl_utf8.h"
#include "support/fakes/fake_process.h"
#include "support/fakes/fake_registry.h"
#include "support/fakes/fake_system_paths.h"
#include "support/installed.h"
#include "support/network_fixture.h"
#include "support/recording_ui.h"
#include "support/temp_folder.h"
#include "tracking/update_installer.h"

namespace {

using namespace wl;
using platform::registry_hive;
using platform::registry_view;

class UpdateInstallerTest : public tests::network_test {
protected:
    void SetUp() override {
        network_test::SetUp();
        ui = std::make_unique<tests::installed_ui<tests::recording_ui>>();
        // The temporary folder is the test's own: what the updates leave there is seen and removed.
        paths.set_temp_folder(to_wstr(temporary.path() + "/"));
        paths.set_executable_path(platform::system_executable_path());
        windows_system::installer_channel = 0;
        windows_system::update_admin_alert_shown = false;
        windows_system::unchecked_update_logged = false;
        process.set_folder_identity(to_wstr(program_folder()), 1);
        process.set_folder_identity(u"C:\\Program Files\\Wendlow", 1);
        mock().script("GET", "/installers/WendlowInstaller_X.exe", tests::mock_reply::text("MZ release", 200,
                                                                                          "application/octet-stream"));
        mock().script("GET", "/installers/WendlowInstallerBeta.exe", tests::mock_reply::text("MZ beta", 200,
                                                                                            "application/octet-stream"));
    }
    void TearDown() override {
        ui.reset();
        network_test::TearDown();
    }
    void installed_for(registry_hive hive, registry_view view) {
        registry.set_text(hive, view, windows_system::installer_uninstall_key(), u"Inno Setup: App Path",
                          u"C:\\Program Files\\Wendlow\\");
    }
    std::vector<std::string> alerts() {
        std::vector<std::string> texts;
        while (auto text = ui->pop_alert_message()) texts.push_back(*text);
        return texts;
    }

    tests::temp_folder temporary;
    tests::installed<tests::fake_system_paths> paths;
    tests::installed<tests::fake_registry> registry;
    tests::installed<tests::fake_process> process;
    std::unique_ptr<tests::installed_ui<tests::recording_ui>> ui;
};

TEST_F(UpdateInstallerTest, TheCommandLineCarriesTheScopeSwitchAndTheLogFile) {
    EXPECT_EQ(windows_system::installer_command_line("C:\\T\\i.exe", windows_system::install_scope_per_user, "C:\\L"),
              "\"C:\\T\\i.exe\" /CURRENTUSER /SUPPRESSMSGBOXES /VERYSILENT /NORESTART /LOG=\"C:\\L\"");
    EXPECT_EQ(windows_system::installer_command_line("i.exe", windows_system::install_scope_per_machine, "L"),
              "\"i.exe\" /ALLUSERS /SUPPRESSMSGBOXES /VERYSILENT /NORESTART /LOG=\"L\"");
    EXPECT_EQ(windows_system::installer_command_line("i.exe", windows_system::install_scope_undetermined, "L"),
              "\"i.exe\" /SUPPRESSMSGBOXES /VERYSILENT /NORESTART /LOG=\"L\"");
}

TEST_F(UpdateInstallerTest, APerUserCopyGetsTheReleaseInstallerInANewFileOfItsOwn) {
    installed_for(registry_hive::current_user, registry_view::default_view);
    windows_system::get_update();
    const auto starts = process.starts();
    ASSERT_EQ(starts.size(), 1u);
    const auto& start = starts[0];
    EXPECT_TRUE(start.existed);
    EXPECT_EQ(start.bytes, "MZ release");
    EXPECT_EQ(start.expected_signer, windows_system::installer_signer());
    // Only an installer of the configured signer may start: there is one.
    EXPECT_FALSE(start.expected_signer.empty());
    const std::string name = filesystem::file_name_part(start.installer);
    EXPECT_EQ(name.rfind("WendlowInstaller_X-", 0), 0u) << name;
    EXPECT_NE(name, "WendlowInstaller_X.exe") << "never the fixed, guessable name";
    EXPECT_NE(start.command_line.find(" /CURRENTUSER /SUPPRESSMSGBOXES /VERYSILENT /NORESTART /LOG=\""),
              std::string::npos);
    EXPECT_NE(start.command_line.find("\\installer.log\""), std::string::npos);
    EXPECT_TRUE(logged("[windows_system:get_update] Auto update installer downloaded and installer running."));
    const auto sent = mock().requests();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].path, "/installers/WendlowInstaller_X.exe");
}

TEST_F(UpdateInstallerTest, TheBetaChannelAndAnElevatedPerMachineCopy) {
    installed_for(registry_hive::local_machine, registry_view::view_32);
    windows_system::installer_channel = 1;
    windows_system::get_update();
    const auto starts = process.starts();
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].bytes, "MZ beta");
    EXPECT_NE(starts[0].command_line.find("\" /ALLUSERS /SUPPRESSMSGBOXES"), std::string::npos);
}

TEST_F(UpdateInstallerTest, APerMachineCopyWithAStandardUserDownloadsNothingAndAlertsOncePerRun) {
    installed_for(registry_hive::local_machine, registry_view::view_64);
    process.set_can_install_for_all_users(false);
    windows_system::get_update();
    windows_system::get_update();
    EXPECT_TRUE(process.starts().empty());
    EXPECT_TRUE(mock().requests().empty());
    EXPECT_EQ(alerts(), std::vector<std::string>{get_string("alert_message_update_needs_admin")});
    const std::string line = "Per-machine install and the current user cannot elevate; not launching the installer.";
    const std::string text = log_text();
    EXPECT_NE(text.find(line), text.rfind(line)) << "logged at every call";
}

TEST_F(UpdateInstallerTest, ARefusedInstallerIsDeletedAndLogged) {
    process.set_start_answer({platform::installer_start::outcome::refused, "the installer is not signed", 0});
    windows_system::get_update();
    const auto starts = process.starts();
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_FALSE(filesystem::file_exists(starts[0].installer));
    EXPECT_TRUE(logged("[windows_system:get_update] The installer was refused and deleted: the installer is not signed"));
}

TEST_F(UpdateInstallerTest, WhereNoInstallerCanBeCheckedNoneIsDownloadedAndThatIsSaidOnce) {
    process.set_installers_unchecked("installer signatures cannot be verified on this system");
    windows_system::get_update();
    windows_system::installer_channel = 1;
    windows_system::get_update();
    EXPECT_TRUE(mock().requests().empty());
    EXPECT_TRUE(process.starts().empty());
    EXPECT_TRUE(filesystem::list_directory(temporary.path()).empty());
    const std::string line =
        ":2:[windows_system:get_update] No installer is downloaded: installer signatures cannot be verified on this "
        "system\n";
    const std::string log = log_text();
    EXPECT_NE(log.find(line), std::string::npos) << log;
    EXPECT_EQ(log.find(line), log.rfind(line)) << "said once";
}

TEST(LinuxInstallerCheckTest, TheLinuxSystemSaysItCannotCheckInstallers) {
#if defined(_WIN32)
    EXPECT_EQ(platform::service_slot<platform::process_service>::system().why_installers_cannot_be_checked(), "");
#else
    EXPECT_NE(platform::service_slot<platform::process_service>::system().why_installers_cannot_be_checked(), "");
#endif
}

TEST_F(UpdateInstallerTest, AFailedDownloadStartsNothingAndLeavesNoFile) {
    mock().script("GET", "/installers/WendlowInstaller_X.exe", tests::mock_reply::text("gone", 404));
    windows_system::get_update();
    EXPECT_TRUE(process.starts().empty());
    EXPECT_TRUE(logged("[windows_system:get_update]    failed to download installer. "));
    for (const std::string& path : filesystem::list_directory(windows_system::get_temp_path())) {
        EXPECT_EQ(filesystem::file_name_part(path).rfind("WendlowInstaller_X-", 0), std::string::npos) << path;
    }
}

TEST_F(UpdateInstallerTest, ASecondUpdateWhileOneRunsIsSkipped) {
    process.hold_starts();
    std::thread first([] { windows_system::get_update(); });
    ASSERT_TRUE(process.await_held_start());
    windows_system::get_update();
    process.release_starts();
    first.join();
    EXPECT_EQ(process.starts().size(), 1u);
    EXPECT_TRUE(logged("[windows_system:get_update] An update is already running; this request is skipped."));
}

}  // namespace
