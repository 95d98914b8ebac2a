#include <gtest/gtest.h>

#include <string>

#include "WLCore/folders.h"
#include "WLCore/install_scope.h"
#include "WLCore/wl_utf8.h"
#include "support/fakes/fake_process.h"
#include "support/fakes/fake_registry.h"
#include "support/installed.h"

namespace {

using namespace wl;
using platform::registry_hive;
using platform::registry_view;
using windows_system::detect_install_scope;
using windows_system::read_installer_app_path;

const wide_string value_name = u"Inno Setup: App Path";

class InstallScopeTest : public ::testing::Test {
protected:
    void SetUp() override {
        own = to_wstr(program_folder());
        process.set_folder_identity(own, 1);
        process.set_folder_identity(u"C:\\Program Files (x86)\\Wendlow", 1);
        process.set_folder_identity(u"C:\\Program Files (x86)\\Wendlow\\\\", 1);
        process.set_folder_identity(u"C:\\Other", 2);
    }
    void record(registry_hive hive, registry_view view, const wide_string& folder) {
        registry.set_text(hive, view, windows_system::installer_uninstall_key(), value_name, folder);
    }

    tests::installed<tests::fake_registry> registry;
    tests::installed<tests::fake_process> process;
    wide_string own;
};

TEST_F(InstallScopeTest, TheRecordThatNamesTheProgramsFolderDecides) {
    struct row {
        const char* name;
        registry_hive hive;
        registry_view view;
        const char16_t* folder;
        windows_system::install_scope expected;
    };
    const row rows[] = {
        {"current user names it", registry_hive::current_user, registry_view::default_view,
         u"C:\\Program Files (x86)\\Wendlow", windows_system::install_scope_per_user},
        {"local machine, 32-bit view", registry_hive::local_machine, registry_view::view_32,
         u"C:\\Program Files (x86)\\Wendlow", windows_system::install_scope_per_machine},
        {"local machine, 64-bit view", registry_hive::local_machine, registry_view::view_64,
         u"C:\\Program Files (x86)\\Wendlow", windows_system::install_scope_per_machine},
        {"trailing separators are removed", registry_hive::local_machine, registry_view::view_32,
         u"C:\\Program Files (x86)\\Wendlow\\\\\\/", windows_system::install_scope_per_machine},
        {"another folder", registry_hive::local_machine, registry_view::view_32, u"C:\\Other",
         windows_system::install_scope_undetermined},
        {"only separators", registry_hive::current_user, registry_view::default_view, u"\\\\",
         windows_system::install_scope_undetermined},
    };
    for (const row& r : rows) {
        tests::installed<tests::fake_registry> fresh;
        fresh.set_text(r.hive, r.view, windows_system::installer_uninstall_key(), value_name, r.folder);
        EXPECT_EQ(detect_install_scope(), r.expected) << r.name;
    }
}

TEST_F(InstallScopeTest, NoRecordAtAllCountsAsInstalledForTheCurrentUser) {
    EXPECT_EQ(detect_install_scope(), windows_system::install_scope_per_user);
}

TEST_F(InstallScopeTest, ALocalMachineRecordWinsOverTheCurrentUsersInTheOrderOfThePlaces) {
    record(registry_hive::current_user, registry_view::default_view, u"C:\\Program Files (x86)\\Wendlow");
    record(registry_hive::local_machine, registry_view::view_64, u"C:\\Program Files (x86)\\Wendlow");
    EXPECT_EQ(detect_install_scope(), windows_system::install_scope_per_machine);
    // A record elsewhere that is no folder does not hide the one that matches.
    tests::installed<tests::fake_registry> other;
    other.set_other_value(registry_hive::local_machine, registry_view::view_32, windows_system::installer_uninstall_key(),
                          value_name);
    other.set_text(registry_hive::current_user, registry_view::default_view, windows_system::installer_uninstall_key(),
                   value_name, u"C:\\Program Files (x86)\\Wendlow");
    EXPECT_EQ(detect_install_scope(), windows_system::install_scope_per_user);
}

TEST_F(InstallScopeTest, TheAppPathReadsEmptyForNoKeyAndAQuestionMarkForABadValue) {
    EXPECT_EQ(read_installer_app_path(registry_hive::current_user, registry_view::default_view), u"");
    registry.add_key(registry_hive::current_user, registry_view::default_view, windows_system::installer_uninstall_key());
    EXPECT_EQ(read_installer_app_path(registry_hive::current_user, registry_view::default_view), u"?");
    registry.set_other_value(registry_hive::local_machine, registry_view::view_32,
                             windows_system::installer_uninstall_key(), value_name);
    EXPECT_EQ(read_installer_app_path(registry_hive::local_machine, registry_view::view_32), u"?");
    // 260 units with the terminator fit the 520-byte buffer; one more does not.
    record(registry_hive::local_machine, registry_view::view_64, wide_string(259, u'a'));
    EXPECT_EQ(read_installer_app_path(registry_hive::local_machine, registry_view::view_64), wide_string(259, u'a'));
    record(registry_hive::local_machine, registry_view::view_64, wide_string(260, u'a'));
    EXPECT_EQ(read_installer_app_path(registry_hive::local_machine, registry_view::view_64), u"?");
    EXPECT_EQ(detect_install_scope(), windows_system::install_scope_undetermined);
}

}  // namespace
