// The time-zone name the service is told: the fake's, and each
// platform's own answer.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/time_zone.h"
#include "support/fakes/fake_time_zone.h"
#include "support/installed.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <stdlib.h>
#endif

namespace {

using wl::wide_string;

TEST(TimeZoneTest, FakeReplacesTheSystemsNameUntilItGoes) {
    const wide_string system_name = wl::platform::system_time_zone_key_name();
    {
        wl::tests::installed<wl::tests::fake_time_zone> zone(u"W. Europe Standard Time");
        EXPECT_EQ(u"W. Europe Standard Time", wl::platform::time_zone_key_name());
        // An empty name stands for a name that cannot be read.
        zone.set_key_name(wide_string());
        EXPECT_EQ(wide_string(), wl::platform::time_zone_key_name());
    }
    EXPECT_EQ(system_name, wl::platform::time_zone_key_name());
}

#if defined(_WIN32)

TEST(TimeZoneTest, RegistryNameIsTheZoneTheSystemReports) {
    DYNAMIC_TIME_ZONE_INFORMATION information{};
    ASSERT_NE(TIME_ZONE_ID_INVALID, GetDynamicTimeZoneInformation(&information));
    const wide_string reported(reinterpret_cast<const wl::wide_char*>(information.TimeZoneKeyName));
    const wide_string name = wl::platform::system_time_zone_key_name();
    EXPECT_FALSE(name.empty());
    if (!reported.empty()) {
        EXPECT_EQ(reported, name);
    }
    // A terminated text: no NUL inside, nothing past the name.
    EXPECT_EQ(wide_string::npos, name.find(u'\0'));
    EXPECT_LT(name.size(), 128u);
}

#else

// Keeps TZ as the test found it.
class TimeZoneVariableTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* zone = getenv("TZ");
        had_zone_ = zone != nullptr;
        if (zone) saved_ = zone;
    }
    void TearDown() override {
        if (had_zone_)
            setenv("TZ", saved_.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    bool had_zone_ = false;
    std::string saved_;
};

TEST_F(TimeZoneVariableTest, NameComesFromTzWithoutItsLeadingColon) {
    const struct {
        const char* variable;
        const char16_t* name;
    } cases[] = {
        {"Europe/Berlin", u"Europe/Berlin"},
        {":America/New_York", u"America/New_York"},
        {"EST5EDT", u"EST5EDT"},
        {" UTC0\n", u"UTC0"},
    };
    for (const auto& one : cases) {
        setenv("TZ", one.variable, 1);
        EXPECT_EQ(wide_string(one.name), wl::platform::system_time_zone_key_name()) << one.variable;
    }
}

TEST_F(TimeZoneVariableTest, WithoutTzTheNameIsTheFirstLineOfEtcTimezone) {
    unsetenv("TZ");
    std::string expected;
    if (FILE* file = fopen("/etc/timezone", "r")) {
        char line[256] = {};
        if (fgets(line, sizeof line, file)) expected = line;
        fclose(file);
    }
    while (!expected.empty() && (expected.back() == '\n' || expected.back() == ' ')) expected.pop_back();
    const wide_string name = wl::platform::system_time_zone_key_name();
    EXPECT_EQ(expected, std::string(name.begin(), name.end()));
    // An empty TZ names no zone either.
    setenv("TZ", "", 1);
    EXPECT_EQ(name, wl::platform::system_time_zone_key_name());
}

#endif

}  // namespace

#ifdef _WIN32
#include <windows.h>

namespace {

// A value longer than any key name (padded with terminators after the
// name) is still read whole. The test writes it where the system keeps the
// zone and puts the old value back.
TEST(TimeZoneWindowsTest, APaddedKeyNameLongerThanAnyNameIsReadWhole) {
    const wchar_t* key = L"SYSTEM\\CurrentControlSet\\Control\\TimeZoneInformation";
    HKEY opened = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, &opened) != ERROR_SUCCESS) {
        GTEST_SKIP() << "the zone's key cannot be written here";
    }
    std::vector<wchar_t> old(1024, L'\0');
    DWORD old_size = static_cast<DWORD>(old.size() * sizeof(wchar_t));
    DWORD type = 0;
    const bool had = RegQueryValueExW(opened, L"TimeZoneKeyName", nullptr, &type,
                                      reinterpret_cast<BYTE*>(old.data()), &old_size) == ERROR_SUCCESS;
    std::wstring padded = L"W. Europe Standard Time";
    padded.append(300, L'\0');
    RegSetValueExW(opened, L"TimeZoneKeyName", 0, REG_SZ, reinterpret_cast<const BYTE*>(padded.data()),
                   static_cast<DWORD>((padded.size() + 1) * sizeof(wchar_t)));
    const wl::wide_string read = wl::platform::system_time_zone_key_name();
    if (had) {
        RegSetValueExW(opened, L"TimeZoneKeyName", 0, type, reinterpret_cast<const BYTE*>(old.data()), old_size);
    } else {
        RegDeleteValueW(opened, L"TimeZoneKeyName");
    }
    RegCloseKey(opened);
    EXPECT_EQ(read, u"W. Europe Standard Time");
}

}  // namespace
#endif
