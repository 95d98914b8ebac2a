#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif

#include <string>

#include "platform/process.h"
#include "platform/registry.h"
#include "platform/unicode.h"
#include "support/temp_folder.h"

namespace {

using wl::platform::current_process;
using wl::platform::installer_start;
using wl::platform::unicode::utf8_to_utf16;

TEST(ProcessTest, SameFolderComparesByIdentityNotBySpelling) {
    wl::tests::temp_folder folder;
    folder.make_folder("install");
    folder.make_folder("other");
    folder.write_file("file.txt", "x");
    const auto install = utf8_to_utf16(folder.file("install"));
    EXPECT_TRUE(current_process().same_folder(install, install));
    EXPECT_TRUE(current_process().same_folder(install, utf8_to_utf16(folder.file("install/")))) << "trailing separator";
    EXPECT_TRUE(current_process().same_folder(install, utf8_to_utf16(folder.file("other/../install"))));
    EXPECT_FALSE(current_process().same_folder(install, utf8_to_utf16(folder.file("other"))));
    EXPECT_FALSE(current_process().same_folder(install, utf8_to_utf16(folder.file("missing"))));
#ifndef _WIN32
    // Windows opens a file as well as a folder by its path; Linux asks for folders.
    EXPECT_FALSE(current_process().same_folder(utf8_to_utf16(folder.file("file.txt")),
                                               utf8_to_utf16(folder.file("file.txt"))));
#endif
}

TEST(ProcessTest, AnUnsignedInstallerIsRefusedAndNeverStarted) {
    wl::tests::temp_folder folder;
    // A program header and nothing else: no signature to check.
    folder.write_file("WendlowInstaller_X-test.exe", std::string("MZ") + std::string(510, '\0'));
    const auto installer = utf8_to_utf16(folder.file("WendlowInstaller_X-test.exe"));
    const auto command_line = u"\"" + installer + u"\" /VERYSILENT";
    const installer_start answer = current_process().start_installer(installer, command_line, "Wendlow");
    EXPECT_EQ(answer.result, installer_start::outcome::refused);
    EXPECT_FALSE(answer.reason.empty());
    // The check does not delete the file; whoever downloaded it decides.
    EXPECT_TRUE(folder.exists("WendlowInstaller_X-test.exe"));
}

TEST(ProcessTest, AMissingInstallerIsRefused) {
    wl::tests::temp_folder folder;
    const auto installer = utf8_to_utf16(folder.file("absent.exe"));
    EXPECT_EQ(current_process().start_installer(installer, u"\"" + installer + u"\"", "Wendlow").result,
              installer_start::outcome::refused);
}

TEST(RegistryTest, AKeyThatDoesNotExistReadsAsNoKey) {
    const auto read = wl::platform::current_registry().read_text(
        wl::platform::registry_hive::current_user, wl::platform::registry_view::default_view,
        u"Software\\Wendlow test key that is never written\\none", u"Inno Setup: App Path", 520);
    EXPECT_EQ(read.result, wl::platform::registry_text::outcome::no_key);
}

#ifdef _WIN32
// The Windows back end against real values that the test writes and removes.
TEST(RegistryTest, PlainTextValuesAreReadAndOtherTypesAndOverlongTextsAreNot) {
    const wchar_t* key = L"Software\\Wendlow registry test";
    HKEY opened = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, key, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &opened, nullptr),
              ERROR_SUCCESS);
    const wchar_t text[] = L"C:\\Program Files\\Wendlow\\";
    RegSetValueExW(opened, L"text", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof text);
    const DWORD number = 7;
    RegSetValueExW(opened, L"number", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number);
    const std::wstring long_text(300, L'a');
    RegSetValueExW(opened, L"long", 0, REG_SZ, reinterpret_cast<const BYTE*>(long_text.c_str()),
                   static_cast<DWORD>((long_text.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(opened);

    auto read = [](const char16_t* name) {
        return wl::platform::current_registry().read_text(wl::platform::registry_hive::current_user,
                                                          wl::platform::registry_view::default_view,
                                                          u"Software\\Wendlow registry test", name, 520);
    };
    const auto plain = read(u"text");
    EXPECT_EQ(plain.result, wl::platform::registry_text::outcome::text);
    EXPECT_EQ(plain.value, u"C:\\Program Files\\Wendlow\\");
    EXPECT_EQ(read(u"number").result, wl::platform::registry_text::outcome::not_text);
    EXPECT_EQ(read(u"long").result, wl::platform::registry_text::outcome::not_text);
    EXPECT_EQ(read(u"missing").result, wl::platform::registry_text::outcome::not_text);
    RegDeleteKeyW(HKEY_CURRENT_USER, key);
}
#endif

}  // namespace
