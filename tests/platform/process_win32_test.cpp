// Starting an update installer on Windows: the order of its steps over calls
// that answer as the test chooses (elevation, a busy file, revocation), and
// the system's own signature check of installer stand-ins signed by
// throw-away authorities (under wine in the cross-build's test run).
#ifdef _WIN32

#include <gtest/gtest.h>
#include <windows.h>
// After windows.h:
#include <wincrypt.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "platform/process.h"
#include "platform/unicode.h"
#include "platform/win32/installer_start_win32.h"
#include "support/fakes/fake_busy_retry_pause.h"
#include "support/installed.h"
#include "support/temp_folder.h"

namespace wl {
namespace platform {
namespace {

using unicode::utf8_from_utf16;
using unicode::utf8_to_utf16;

const wide_string installer = u"C:\\Temp\\WendlowInstaller_X-1.exe";
const wide_string command_line = u"\"C:\\Temp\\WendlowInstaller_X-1.exe\" /CURRENTUSER /VERYSILENT /LOG=\"C:\\l.log\"";

installer_signer_pin key_pin(const std::string& key) {
    installer_signer_pin pin;
    pin.key_sha256 = key;
    return pin;
}

class scripted_installer_calls : public win32::installer_calls {
public:
    std::vector<DWORD> hold_errors;  // one per try, then success
    win32::signature_check check;
    DWORD create_result = 0;
    DWORD elevated_result = 0;
    std::vector<std::string> steps;
    wide_string elevated_file;
    wide_string elevated_parameters;
    int held = 0;

    scripted_installer_calls() {
        check.signer.display_name = "Wendlow";
        check.signer.subject = "O=Wendlow, CN=Wendlow";
        check.signer.subject_reversed = "CN=Wendlow, O=Wendlow";
        check.signer.issuer = "CN=Wendlow Root";
        check.signer.issuer_reversed = "CN=Wendlow Root";
        check.signer.key_sha256 = "00ff";
    }

    HANDLE hold(const wide_string&, DWORD& error) override {
        steps.push_back("hold");
        if (!hold_errors.empty()) {
            error = hold_errors.front();
            hold_errors.erase(hold_errors.begin());
            return INVALID_HANDLE_VALUE;
        }
        ++held;
        return reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(7));
    }
    void release(HANDLE) override {
        steps.push_back("release");
        --held;
    }
    win32::signature_check verify(const wide_string&, HANDLE) override {
        steps.push_back("verify");
        return check;
    }
    std::optional<std::string> canonical_name(const std::string& name) override { return name; }
    win32::process_end create_process(const wide_string&, bool waited) override {
        steps.push_back(std::string(waited ? "run" : "create") + (held > 0 ? " (held)" : ""));
        return {create_result, 3};
    }
    win32::process_end run_elevated(const wide_string& file, const wide_string& parameters, bool waited) override {
        steps.push_back(std::string(waited ? "run runas" : "runas") + (held > 0 ? " (held)" : ""));
        elevated_file = file;
        elevated_parameters = parameters;
        return {elevated_result, 4};
    }
};

installer_start start(scripted_installer_calls& calls, const installer_signer_pin& pin = key_pin("00FF")) {
    return win32::start_installer_with(calls, installer, command_line, win32::signer_wanted{"Wendlow", &pin}, false)
        .start;
}

TEST(InstallerStartWin32Test, AnInstallerThatAsksForElevationIsStartedElevatedWhileStillHeld) {
    scripted_installer_calls calls;
    calls.create_result = win32::error_elevation_required;
    const installer_start answer = start(calls);
    EXPECT_EQ(answer.result, installer_start::outcome::started);
    EXPECT_EQ(calls.steps, (std::vector<std::string>{"hold", "verify", "create (held)", "runas (held)", "release"}));
    EXPECT_EQ(calls.elevated_file, installer);
    EXPECT_EQ(calls.elevated_parameters, u"/CURRENTUSER /VERYSILENT /LOG=\"C:\\l.log\"");

    // The user declines: a failure with the system's code, nothing else tried.
    scripted_installer_calls declined;
    declined.create_result = win32::error_elevation_required;
    declined.elevated_result = ERROR_CANCELLED;
    const installer_start refused = start(declined);
    EXPECT_EQ(refused.result, installer_start::outcome::failed);
    EXPECT_EQ(refused.error_code, static_cast<std::uint32_t>(ERROR_CANCELLED));
    EXPECT_EQ(declined.held, 0);

    // Any other failure is no reason to ask for elevation.
    scripted_installer_calls other;
    other.create_result = ERROR_BAD_EXE_FORMAT;
    EXPECT_EQ(start(other).error_code, static_cast<std::uint32_t>(ERROR_BAD_EXE_FORMAT));
    EXPECT_EQ(other.steps, (std::vector<std::string>{"hold", "verify", "create (held)", "release"}));
}

TEST(InstallerStartWin32Test, AFileHeldByAnotherProgramIsTriedAgainBeforeItCounts) {
    ::wl::tests::installed<::wl::tests::fake_busy_retry_pause> pauses;
    scripted_installer_calls calls;
    calls.hold_errors = {ERROR_SHARING_VIOLATION, ERROR_ACCESS_DENIED};
    EXPECT_EQ(start(calls).result, installer_start::outcome::started);
    EXPECT_EQ(pauses.pauses().size(), 2u);

    // Still held after every try: refused with the system's code.
    scripted_installer_calls busy;
    busy.hold_errors = std::vector<DWORD>(busy_retry_tries, ERROR_SHARING_VIOLATION);
    const installer_start answer = start(busy);
    EXPECT_EQ(answer.result, installer_start::outcome::refused);
    EXPECT_EQ(answer.reason, "the installer cannot be opened (32)");

    // A missing file is not waited for.
    const std::size_t before = pauses.pauses().size();
    scripted_installer_calls missing;
    missing.hold_errors = {ERROR_FILE_NOT_FOUND};
    EXPECT_EQ(start(missing).result, installer_start::outcome::refused);
    EXPECT_EQ(pauses.pauses().size(), before);
}

TEST(InstallerStartWin32Test, ASignatureThatFailsAnyCheckIsRefusedAndNeverStarted) {
    const struct {
        LONG status;
        const char* reason;
    } cases[] = {
        {static_cast<LONG>(CERT_E_REVOKED), "the installer's certificate was revoked"},
        // An unreachable revocation server is "try later", never "start".
        {static_cast<LONG>(CERT_E_REVOCATION_FAILURE),
         "whether the installer's certificate was revoked cannot be checked now (the revocation server cannot be "
         "reached); the next update tries again"},
        {static_cast<LONG>(TRUST_E_NOSIGNATURE), "the installer is not signed"},
        {static_cast<LONG>(CERT_E_UNTRUSTEDROOT), "the installer's certificate is not trusted"},
    };
    for (const auto& entry : cases) {
        scripted_installer_calls calls;
        calls.check.status = entry.status;
        const installer_start answer = start(calls);
        EXPECT_EQ(answer.result, installer_start::outcome::refused) << entry.reason;
        EXPECT_EQ(answer.reason, entry.reason);
        EXPECT_EQ(calls.steps, (std::vector<std::string>{"hold", "verify", "release"})) << entry.reason;
    }
}

TEST(InstallerStartWin32Test, OnlyThePinnedSignerIsStarted) {
    installer_signer_pin names;
    names.subject = "CN=Wendlow, O=Wendlow";  // either order of the parts
    names.issuer = "CN=Wendlow Root";
    installer_signer_pin other_issuer = names;
    other_issuer.issuer = "CN=Other Root";
    installer_signer_pin both = names;
    both.key_sha256 = "00:FF";
    installer_signer_pin subject_alone;
    subject_alone.subject = names.subject;
    const struct {
        const char* what;
        installer_signer_pin pin;
        bool started;
        const char* reason;
    } cases[] = {
        {"the key", key_pin("00ff"), true, ""},
        {"another key", key_pin("00fe"), false,
         "the installer is signed by \"Wendlow\", not by the pinned signer \"Wendlow\": its certificate's key is not the "
         "pinned one"},
        {"subject and issuer", names, true, ""},
        {"another issuer", other_issuer, false,
         "the installer is signed by \"Wendlow\", not by the pinned signer \"Wendlow\": its certificate was issued by "
         "\"CN=Wendlow Root\""},
        {"all three", both, true, ""},
        // A display name is never enough, nor a subject without its issuer.
        {"a subject alone", subject_alone, false, "no installer signer is pinned in this build"},
        {"nothing", installer_signer_pin(), false, "no installer signer is pinned in this build"},
    };
    for (const auto& entry : cases) {
        scripted_installer_calls calls;
        const installer_start answer = start(calls, entry.pin);
        EXPECT_EQ(answer.result == installer_start::outcome::started, entry.started) << entry.what;
        EXPECT_EQ(answer.reason, entry.reason) << entry.what;
        EXPECT_EQ(calls.held, 0) << entry.what;
    }
}

TEST(InstallerStartWin32Test, AThirdPartysInstallerIsCheckedByItsSignersNameAndWaitedFor) {
    const win32::signer_wanted microsoft{"Microsoft Corporation", nullptr};
    scripted_installer_calls calls;
    calls.check.signer.display_name = "Microsoft Corporation";
    installer_run run = win32::start_installer_with(calls, installer, command_line, microsoft, true);
    EXPECT_EQ(run.start.result, installer_start::outcome::started);
    EXPECT_EQ(run.exit_code, 3u);
    EXPECT_EQ(calls.steps, (std::vector<std::string>{"hold", "verify", "run (held)", "release"}));

    scripted_installer_calls elevated;
    elevated.check.signer.display_name = "Microsoft Corporation";
    elevated.create_result = win32::error_elevation_required;
    run = win32::start_installer_with(elevated, installer, command_line, microsoft, true);
    EXPECT_EQ(run.exit_code, 4u);

    scripted_installer_calls other;
    other.check.signer.display_name = "Microsoft Corporation Ltd";
    run = win32::start_installer_with(other, installer, command_line, microsoft, true);
    EXPECT_EQ(run.start.result, installer_start::outcome::refused);
    EXPECT_EQ(run.start.reason, "the installer is signed by \"Microsoft Corporation Ltd\", not by \"Microsoft Corporation\"");
}

TEST(InstallerStartWin32Test, TheRuntimeInstallerNeedsMicrosoftsSubjectAndIssuerNotOnlyItsName) {
    const installer_signer_pin pin = runtime_installer_signer_pin_of_build();
    ASSERT_TRUE(pin.usable());
    const win32::signer_wanted microsoft{"Microsoft Corporation", &pin};
    const auto signed_by = [](const std::string& subject, const std::string& issuer) {
        scripted_installer_calls calls;
        calls.check.signer.display_name = "Microsoft Corporation";
        calls.check.signer.subject = subject;
        calls.check.signer.subject_reversed = subject;
        calls.check.signer.issuer = issuer;
        calls.check.signer.issuer_reversed = issuer;
        return calls;
    };
    scripted_installer_calls real = signed_by(pin.subject, pin.issuer);
    installer_run run = win32::start_installer_with(real, installer, command_line, microsoft, true);
    EXPECT_EQ(run.start.result, installer_start::outcome::started);
    EXPECT_EQ(real.steps, (std::vector<std::string>{"hold", "verify", "run (held)", "release"}));

    // Any trusted authority may issue a certificate in Microsoft's name.
    scripted_installer_calls other_issuer = signed_by(pin.subject, "CN=Some Trusted CA, O=Some CA, C=US");
    run = win32::start_installer_with(other_issuer, installer, command_line, microsoft, true);
    EXPECT_EQ(run.start.result, installer_start::outcome::refused);
    EXPECT_NE(run.start.reason.find("its certificate was issued by \"CN=Some Trusted CA"), std::string::npos)
        << run.start.reason;
    EXPECT_EQ(other_issuer.steps, (std::vector<std::string>{"hold", "verify", "release"}));

    scripted_installer_calls other_subject = signed_by("CN=Microsoft Corporation, O=Someone Else", pin.issuer);
    run = win32::start_installer_with(other_subject, installer, command_line, microsoft, true);
    EXPECT_EQ(run.start.result, installer_start::outcome::refused);
}

TEST(InstallerStartWin32Test, TheArgumentsAreWhatFollowsTheProgram) {
    EXPECT_EQ(win32::arguments_of(command_line), u"/CURRENTUSER /VERYSILENT /LOG=\"C:\\l.log\"");
    EXPECT_EQ(win32::arguments_of(u"\"C:\\a b\\i.exe\""), u"");
    EXPECT_EQ(win32::arguments_of(u"C:\\i.exe  /ALLUSERS"), u"/ALLUSERS");
    EXPECT_EQ(win32::arguments_of(u"C:\\i.exe"), u"");
}

class scripted_folders : public win32::folder_identity_calls {
public:
    std::optional<win32::file_identity> first;
    std::optional<win32::file_identity> second;
    std::optional<win32::file_identity> identity(const wide_string& path) override {
        return path == u"first" ? first : second;
    }
};

TEST(FolderIdentityWin32Test, AnIdentityOfZerosIsUnknownAndNeverTheSameFolder) {
    win32::file_identity folder;
    folder.volume = 0x1234;
    folder.id[0] = 7;
    folder.id[15] = 9;  // beyond the 64-bit index: ReFS
    win32::file_identity beyond = folder;
    beyond.id[15] = 8;
    win32::file_identity elsewhere = folder;
    elsewhere.volume = 0x1235;
    win32::file_identity zeros;
    zeros.volume = 0x1234;
    const struct {
        const char* what;
        std::optional<win32::file_identity> first;
        std::optional<win32::file_identity> second;
        bool same;
    } cases[] = {
        {"one folder", folder, folder, true},
        {"another 128-bit identity", folder, beyond, false},
        {"another volume", folder, elsewhere, false},
        {"two unknown identities", zeros, zeros, false},
        {"one cannot be read", folder, std::nullopt, false},
    };
    for (const auto& entry : cases) {
        scripted_folders folders;
        folders.first = entry.first;
        folders.second = entry.second;
        EXPECT_EQ(win32::same_folder_with(folders, u"first", u"second"), entry.same) << entry.what;
    }
}

// ---- the system's signature check of signed stand-ins ----

std::string read_file(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Both throw-away authorities of the fixtures trusted (in the machine's root
// store of the test's own wine prefix) for the scope.
class trusted_roots {
public:
    explicit trusted_roots(const std::string& folder) {
        store_ = CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_LOCAL_MACHINE, L"Root");
        for (const char* name : {"root-a.der", "root-b.der"}) {
            const std::string bytes = read_file(folder + "/" + name);
            PCCERT_CONTEXT added = nullptr;
            if (store_ && !bytes.empty() &&
                CertAddEncodedCertificateToStore(store_, X509_ASN_ENCODING,
                                                 reinterpret_cast<const BYTE*>(bytes.data()),
                                                 static_cast<DWORD>(bytes.size()), CERT_STORE_ADD_REPLACE_EXISTING,
                                                 &added)) {
                added_.push_back(added);
            }
        }
    }
    ~trusted_roots() {
        for (PCCERT_CONTEXT added : added_) CertDeleteCertificateFromStore(added);  // frees it too
        if (store_) CertCloseStore(store_, 0);
    }
    trusted_roots(const trusted_roots&) = delete;
    trusted_roots& operator=(const trusted_roots&) = delete;

    bool ready() const { return added_.size() == 2; }

private:
    HCERTSTORE store_ = nullptr;
    std::vector<PCCERT_CONTEXT> added_;
};

class InstallerSignatureWin32Test : public ::testing::Test {
protected:
    InstallerSignatureWin32Test() {
        const char* binary = std::getenv("WENDLOW_BINARY_DIR");
        fixtures_ = std::string(binary ? binary : ".") + "/tests/fixtures/signing";
        pinned_key_ = read_file(fixtures_ + "/pinned-key.txt");
        while (!pinned_key_.empty() && (pinned_key_.back() == '\n' || pinned_key_.back() == '\r')) pinned_key_.pop_back();
    }
    ~InstallerSignatureWin32Test() override { tests::set_installer_signer_pin(installer_signer_pin()); }

    // Starts a copy of a fixture; true when it ran and wrote its marker.
    installer_start start(const char* fixture, bool& ran) {
        const std::string copy = folder_.file(std::string("WendlowInstaller_X-") + fixture);
        folder_.write_file(std::string("WendlowInstaller_X-") + fixture, read_file(fixtures_ + "/" + fixture));
        const std::string marker = folder_.file(std::string(fixture) + ".ran");  // written by the stand-in
        const std::wstring event_name = L"Local\\wendlow_signature_test_" + std::to_wstring(GetCurrentProcessId()) +
                                        L"_" + std::to_wstring(++starts_);
        HANDLE done = CreateEventW(nullptr, TRUE, FALSE, event_name.c_str());
        const wide_string path = utf8_to_utf16(copy);
        const wide_string line = u"\"" + path + u"\" \"" + utf8_to_utf16(marker) + u"\" " +
                                 wide_string(reinterpret_cast<const char16_t*>(event_name.c_str()));
        const installer_start answer = service_slot<process_service>::system().start_installer(path, line, "Wendlow");
        ran = answer.result == installer_start::outcome::started && WaitForSingleObject(done, 20000) == WAIT_OBJECT_0 &&
              folder_.read_file(std::string(fixture) + ".ran") == "ran";
        CloseHandle(done);
        // A refused installer never ran at all: the start was refused before
        // any process existed.
        if (answer.result != installer_start::outcome::started) {
            EXPECT_FALSE(folder_.exists(std::string(fixture) + ".ran"));
        }
        return answer;
    }

    void expect_runs(const char* fixture) {
        bool ran = false;
        const installer_start answer = start(fixture, ran);
        EXPECT_EQ(answer.result, installer_start::outcome::started) << fixture << ": " << answer.reason;
        EXPECT_TRUE(ran) << fixture;
    }
    void expect_refused(const char* fixture, const std::string& because) {
        bool ran = false;
        const installer_start answer = start(fixture, ran);
        EXPECT_EQ(answer.result, installer_start::outcome::refused) << fixture;
        EXPECT_NE(answer.reason.find(because), std::string::npos) << fixture << ": " << answer.reason;
    }

    std::string fixtures_;
    std::string pinned_key_;
    ::wl::tests::temp_folder folder_;
    int starts_ = 0;
};

TEST_F(InstallerSignatureWin32Test, OnlyTheSignerPinnedByItsKeyStarts) {
    trusted_roots roots(fixtures_);
    ASSERT_TRUE(roots.ready());
    ASSERT_EQ(pinned_key_.size(), 64u);
    tests::set_installer_signer_pin(key_pin(pinned_key_));
    expect_runs("pinned.exe");
    // The same names from another trusted authority.
    expect_refused("impostor.exe", "its certificate's key is not the pinned one");
    expect_refused("altered.exe", "the installer was changed after it was signed");
}

TEST_F(InstallerSignatureWin32Test, OnlyTheSignerPinnedByItsSubjectAndIssuerStarts) {
    trusted_roots roots(fixtures_);
    ASSERT_TRUE(roots.ready());
    installer_signer_pin names;
    names.subject = "CN=Wendlow, O=Wendlow";
    names.issuer = "CN=Wendlow Test Root A";
    tests::set_installer_signer_pin(names);
    expect_runs("pinned.exe");
    expect_refused("impostor.exe", "issued by \"CN=Wendlow Test Root B\"");
    // The parts of the names in the order the certificate holds them.
    names.subject = "O=Wendlow, CN=Wendlow";
    tests::set_installer_signer_pin(names);
    expect_runs("pinned.exe");
}

TEST_F(InstallerSignatureWin32Test, ABuildThatPinsNoSignerStartsNoInstaller) {
    if (installer_signer_pin_of_build().usable()) GTEST_SKIP() << "this build pins a signer";
    trusted_roots roots(fixtures_);
    expect_refused("pinned.exe", "no installer signer is pinned in this build");
}

}  // namespace
}  // namespace platform
}  // namespace wl

#endif  // _WIN32
