#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <unistd.h>
#endif

#include <atomic>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/data_protection.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using wl::platform::data_protection;
using wl::platform::data_protection_error;
using wl::tests::temp_folder;

std::string bytes(std::initializer_list<int> values) {
    std::string out;
    for (int v : values) out += static_cast<char>(v);
    return out;
}

std::string random_bytes(std::size_t size, unsigned seed) {
    std::mt19937 generator(seed);
    std::string out(size, '\0');
    for (char& c : out) c = static_cast<char>(generator() & 0xFF);
    return out;
}

std::string every_byte_value() {
    std::string out;
    for (int v = 0; v < 256; ++v) out += static_cast<char>(v);
    return out;
}

class DataProtectionTest : public ::testing::Test {
protected:
    temp_folder folder;
    data_protection protection{folder.path()};
};

struct value_row {
    const char* name;
    std::string value;
};

const std::vector<value_row>& sample_values() {
    static const std::vector<value_row> rows = {
        {"empty", ""},
        {"one byte", "k"},
        {"account key", "3f2a9c1e-77b0-4d1a-9e55-0c4b8d2f6a13"},
        {"NULs inside", bytes({'a', 0, 'b', 0, 0, 'c', 0})},
        {"every byte value", every_byte_value()},
        {"UTF-8", "p\xC3\xA4ss w\xC3\xB6rd \xE5\xAF\x86\xE7\xA0\x81 \xF0\x9F\x94\xA5"},
        {"long", random_bytes(256 * 1024, 7)},
    };
    return rows;
}

TEST_F(DataProtectionTest, EveryKindOfValueComesBack) {
    for (const value_row& row : sample_values()) {
        SCOPED_TRACE(row.name);
        const std::string sealed = protection.protect(row.value);
        EXPECT_NE(sealed, row.value);
        const auto back = protection.unprotect(sealed);
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(*back, row.value);
    }
}

TEST_F(DataProtectionTest, ProtectedFormHidesTheValueAndChangesEachTime) {
    const std::string secret = "account-key-0123456789abcdef";
    const std::string first = protection.protect(secret);
    const std::string second = protection.protect(secret);
    EXPECT_EQ(first.find(secret), std::string::npos);
    EXPECT_EQ(first.find("0123456789"), std::string::npos);
    EXPECT_NE(first, second);
    EXPECT_EQ(protection.unprotect(first), secret);
    EXPECT_EQ(protection.unprotect(second), secret);

    // Even no bytes at all get a random form.
    EXPECT_NE(protection.protect(""), protection.protect(""));
}

TEST_F(DataProtectionTest, TamperedValueNeverGivesAnotherValue) {
    const std::string secret = "proxy password";
    const std::string sealed = protection.protect(secret);
    ASSERT_GE(sealed.size(), 20u);
    for (std::size_t i = 0; i < sealed.size(); ++i) {
        for (int bit : {0x01, 0x80}) {
            std::string tampered = sealed;
            tampered[i] = static_cast<char>(tampered[i] ^ bit);
            const auto back = protection.unprotect(tampered);
            // The tail is the integrity check in every form: changing it fails.
            const bool in_tail = i >= sealed.size() - 20;
#ifdef _WIN32
            // wine's form leaves some header fields unchecked; they never
            // change the value that comes back.
            const bool must_fail = in_tail;
#else
            const bool must_fail = true;
            (void)in_tail;
#endif
            if (must_fail) {
                EXPECT_FALSE(back.has_value()) << "byte " << i << " bit " << bit;
            } else if (back.has_value()) {
                EXPECT_EQ(*back, secret) << "byte " << i << " bit " << bit;
            }
        }
    }
}

TEST_F(DataProtectionTest, TruncatedOrExtendedValueFails) {
    const std::string sealed = protection.protect("data key 42");
    for (std::size_t size = 0; size < sealed.size(); ++size) {
        EXPECT_FALSE(protection.unprotect(sealed.substr(0, size)).has_value()) << "first " << size << " bytes";
    }
    EXPECT_FALSE(protection.unprotect(sealed.substr(1)).has_value());
    for (const std::string& extended : {sealed + '\0', sealed + sealed}) {
        const auto back = protection.unprotect(extended);
#ifdef _WIN32
        // The system's form reads its own length and ignores what follows.
        if (back.has_value()) {
            EXPECT_EQ(*back, "data key 42");
        }
#else
        EXPECT_FALSE(back.has_value()) << extended.size() << " bytes";
#endif
    }
}

TEST_F(DataProtectionTest, GarbageFailsCleanly) {
    protection.protect("make sure a key exists");
    const std::vector<value_row> rows = {
        {"empty", ""},
        {"one byte", "x"},
        {"27 zero bytes", std::string(27, '\0')},
        {"28 zero bytes", std::string(28, '\0')},
        {"plain key", "3f2a9c1e-77b0-4d1a-9e55-0c4b8d2f6a13"},
        {"base64 text", "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8="},
        {"random 200", random_bytes(200, 1)},
        {"random 64K", random_bytes(64 * 1024, 2)},
    };
    for (const value_row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_FALSE(protection.unprotect(row.value).has_value());
    }
}

TEST_F(DataProtectionTest, SecondInstanceWithTheSameFolderReadsTheValues) {
    const std::string sealed = protection.protect("enterprise team key");
    const data_protection second(folder.path());
    EXPECT_EQ(second.unprotect(sealed), "enterprise team key");
    EXPECT_EQ(protection.unprotect(second.protect("mirrored key")), "mirrored key");
}

#ifndef _WIN32

const fs::perms owner_read_write = fs::perms::owner_read | fs::perms::owner_write;

fs::path key_file(const fs::path& folder) { return folder / wl::platform::data_protection_key_file_name; }

std::vector<std::string> folder_entries(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    return names;
}

void write_file(const fs::path& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST_F(DataProtectionTest, KeyFileIsMadeOnFirstProtectAndOnlyTheUserCanReadIt) {
    EXPECT_TRUE(folder_entries(folder.path()).empty());
    protection.protect("value");
    EXPECT_EQ(folder_entries(folder.path()), std::vector<std::string>{wl::platform::data_protection_key_file_name});
    EXPECT_EQ(fs::file_size(key_file(folder.path())), 32u);
    EXPECT_EQ(fs::status(key_file(folder.path())).permissions(), owner_read_write);

    // Later values use the same key.
    const std::string key = read_file(key_file(folder.path()));
    protection.protect("another");
    EXPECT_EQ(read_file(key_file(folder.path())), key);
}

TEST_F(DataProtectionTest, KeyIsRandomPerFolder) {
    temp_folder other_folder;
    const data_protection other(other_folder.path());
    const std::string sealed = protection.protect("account key");
    other.protect("account key");
    EXPECT_NE(read_file(key_file(folder.path())), read_file(key_file(other_folder.path())));
    EXPECT_FALSE(other.unprotect(sealed).has_value());
}

TEST_F(DataProtectionTest, UnprotectNeverMakesAKey) {
    temp_folder elsewhere;
    const std::string sealed = data_protection(elsewhere.path()).protect("account key");
    EXPECT_FALSE(protection.unprotect(sealed).has_value());
    EXPECT_FALSE(protection.unprotect(random_bytes(100, 3)).has_value());
    EXPECT_TRUE(folder_entries(folder.path()).empty());

    const data_protection missing_folder((fs::path(folder.path()) / "not" / "there").string());
    EXPECT_FALSE(missing_folder.unprotect(sealed).has_value());
    EXPECT_FALSE(fs::exists(fs::path(folder.path()) / "not"));
}

TEST_F(DataProtectionTest, MissingKeyFolderIsCreatedPrivate) {
    const fs::path nested = fs::path(folder.path()) / "data" / "user";
    const data_protection deep(nested.string());
    const std::string sealed = deep.protect("value");
    EXPECT_EQ(deep.unprotect(sealed), "value");
    EXPECT_EQ(fs::status(nested).permissions(), fs::perms::owner_all);
    EXPECT_EQ(fs::status(fs::path(folder.path()) / "data").permissions(), fs::perms::owner_all);
    EXPECT_EQ(fs::status(key_file(nested)).permissions(), owner_read_write);
}

TEST_F(DataProtectionTest, ConcurrentFirstUseMakesOneKey) {
    constexpr int writers = 8;
    std::vector<std::string> sealed(writers);
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int i = 0; i < writers; ++i) {
        threads.emplace_back([&, i] {
            try {
                sealed[i] = data_protection(folder.path()).protect("value " + std::to_string(i));
            } catch (const std::exception&) {
                ++failures;
            }
        });
    }
    for (auto& thread : threads) thread.join();
    ASSERT_EQ(failures.load(), 0);
    for (int i = 0; i < writers; ++i) {
        EXPECT_EQ(protection.unprotect(sealed[i]), "value " + std::to_string(i));
    }
    // No temporary key file is left behind.
    EXPECT_EQ(folder_entries(folder.path()), std::vector<std::string>{wl::platform::data_protection_key_file_name});
}

TEST_F(DataProtectionTest, DamagedKeyFileIsReportedAndLeftAlone) {
    const std::string secret = "account-key-secret-value";
    const std::string sealed = protection.protect(secret);
    const std::string damaged = read_file(key_file(folder.path())).substr(0, 31);
    write_file(key_file(folder.path()), damaged);

    EXPECT_FALSE(protection.unprotect(sealed).has_value());
    try {
        protection.protect(secret);
        ADD_FAILURE() << "protect worked with a damaged key";
    } catch (const data_protection_error& error) {
        EXPECT_EQ(std::string(error.what()).find(secret), std::string::npos);
    }
    EXPECT_EQ(read_file(key_file(folder.path())), damaged);
}

TEST_F(DataProtectionTest, UnusableKeyFolderIsReportedWithoutTheValue) {
    const fs::path blocker = fs::path(folder.path()) / "blocker";
    write_file(blocker, "not a folder");
    const std::string secret = "proxy-password-secret";
    for (const fs::path& place : {blocker, blocker / "below"}) {
        SCOPED_TRACE(place.string());
        const data_protection broken(place.string());
        try {
            broken.protect(secret);
            ADD_FAILURE() << "protect worked without a key folder";
        } catch (const data_protection_error& error) {
            EXPECT_EQ(std::string(error.what()).find(secret), std::string::npos);
        }
    }
    EXPECT_THROW(data_protection("").protect(secret), data_protection_error);
    EXPECT_FALSE(data_protection("").unprotect(protection.protect(secret)).has_value());
}

TEST_F(DataProtectionTest, KeyFileOthersCouldReadIsMadePrivateAndKeepsWorking) {
    const std::string sealed = protection.protect("value");
    fs::permissions(key_file(folder.path()), fs::perms::group_read | fs::perms::others_read, fs::perm_options::add);
    EXPECT_EQ(protection.unprotect(sealed), "value");
    EXPECT_EQ(fs::status(key_file(folder.path())).permissions(), owner_read_write);
}

TEST_F(DataProtectionTest, SymbolicLinkInPlaceOfTheKeyIsNotFollowed) {
    temp_folder other_folder;
    const data_protection other(other_folder.path());
    const std::string sealed = other.protect("value");
    fs::create_symlink(key_file(other_folder.path()), key_file(folder.path()));
    EXPECT_FALSE(protection.unprotect(sealed).has_value());
    EXPECT_THROW(protection.protect("value"), data_protection_error);
}

TEST_F(DataProtectionTest, AKeyFileOfAnotherUserOrNoFileAtAllIsNeverUsed) {
    const std::string sealed = protection.protect("value");
    const std::string key = read_file(key_file(folder.path()));
    // Another user's key: whoever placed it could read every value.
    if (::chown(key_file(folder.path()).c_str(), ::geteuid() + 1, static_cast<gid_t>(-1)) != 0)
        GTEST_SKIP() << "the key file cannot be given to another user here";
    EXPECT_FALSE(protection.unprotect(sealed).has_value());
    try {
        protection.protect("value");
        ADD_FAILURE() << "protect used another user's key";
    } catch (const data_protection_error& error) {
        EXPECT_NE(std::string(error.what()).find("belongs to another user"), std::string::npos) << error.what();
    }
    EXPECT_EQ(read_file(key_file(folder.path())), key) << "left as it was";

    // A folder in the key file's place.
    fs::remove(key_file(folder.path()));
    fs::create_directory(key_file(folder.path()));
    try {
        protection.protect("value");
        ADD_FAILURE() << "protect used a folder as its key";
    } catch (const data_protection_error& error) {
        EXPECT_NE(std::string(error.what()).find("is not a regular file"), std::string::npos) << error.what();
    }
    EXPECT_TRUE(fs::is_directory(key_file(folder.path())));
}

#endif  // !_WIN32

}  // namespace
