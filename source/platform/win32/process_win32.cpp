#include <windows.h>
// After windows.h:
#include <shellapi.h>
#include <softpub.h>
#include <wincrypt.h>
#include <wintrust.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <system_error>
#include <vector>

#include "platform/busy_retry.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/unicode.h"
#include "platform/win32/handle_win32.h"
#include "platform/win32/installer_start_win32.h"
#include "platform/win32/win32_text.h"

namespace wl {
namespace platform {
namespace win32 {
namespace {

const wchar_t* native(const wide_string& text) { return reinterpret_cast<const wchar_t*>(text.c_str()); }

std::string trust_failure_text(LONG status) {
    switch (status) {
    case TRUST_E_NOSIGNATURE: return "the installer is not signed";
    case TRUST_E_BAD_DIGEST: return "the installer was changed after it was signed";
    case CERT_E_EXPIRED: return "the installer's certificate has expired";
    case CERT_E_REVOKED: return "the installer's certificate was revoked";
    case CERT_E_REVOCATION_FAILURE:
        return "whether the installer's certificate was revoked cannot be checked now (the revocation server "
               "cannot be reached); the next update tries again";
    case CERT_E_UNTRUSTEDROOT:
    case CERT_E_CHAINING: return "the installer's certificate is not trusted";
    case TRUST_E_EXPLICIT_DISTRUST: return "the installer's signer is distrusted";
    default: return "the installer's signature is not valid (" + std::to_string(static_cast<unsigned long>(status)) + ")";
    }
}

// Hex digits only, lower case: a pinned hash may be written with colons or
// blanks between its bytes, in either case.
std::string plain_hex(const std::string& text) {
    std::string digits;
    for (const char character : text) {
        if (std::isxdigit(static_cast<unsigned char>(character))) {
            digits.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(character))));
        }
    }
    return digits;
}

bool name_matches(installer_calls& calls, const std::string& pinned, const std::string& name,
                  const std::string& reversed) {
    const std::optional<std::string> canonical = calls.canonical_name(pinned);
    return canonical && !canonical->empty() && (*canonical == name || *canonical == reversed);
}

// Whether the signer is the pinned one; why not, when it is not.
bool pinned_signer(installer_calls& calls, const signer_identity& signer, const installer_signer_pin& pin,
                   std::string& why) {
    if (!pin.key_sha256.empty() && plain_hex(pin.key_sha256) != signer.key_sha256) {
        why = "its certificate's key is not the pinned one";
        return false;
    }
    if (!pin.subject.empty() || !pin.issuer.empty()) {
        if (!name_matches(calls, pin.subject, signer.subject, signer.subject_reversed)) {
            why = "its certificate was issued to \"" + signer.subject + "\"";
            return false;
        }
        if (!name_matches(calls, pin.issuer, signer.issuer, signer.issuer_reversed)) {
            why = "its certificate was issued by \"" + signer.issuer + "\"";
            return false;
        }
    }
    return true;
}

}  // namespace

wide_string arguments_of(const wide_string& command_line) {
    std::size_t start = 0;
    if (!command_line.empty() && command_line[0] == u'"') {
        const std::size_t closing = command_line.find(u'"', 1);
        start = closing == wide_string::npos ? command_line.size() : closing + 1;
    } else {
        const std::size_t blank = command_line.find(u' ');
        start = blank == wide_string::npos ? command_line.size() : blank;
    }
    while (start < command_line.size() && command_line[start] == u' ') ++start;
    return command_line.substr(start);
}

installer_run start_installer_with(installer_calls& calls, const wide_string& installer,
                                   const wide_string& command_line, const signer_wanted& signer, bool waited) {
    installer_run run;
    installer_start& answer = run.start;
    if (signer.pin && !signer.pin->usable()) {
        answer.reason = "no installer signer is pinned in this build";
        return run;
    }
    // A scanner that has just opened the downloaded file is waited for.
    HANDLE held = INVALID_HANDLE_VALUE;
    std::error_code error;
    const bool opened = retry_while_busy(
        [&] {
            DWORD code = 0;
            held = calls.hold(installer, code);
            if (held != INVALID_HANDLE_VALUE) return true;
            error = std::error_code(static_cast<int>(code), std::system_category());
            return false;
        },
        held_by_another_program, error);
    if (!opened) {
        answer.reason = "the installer cannot be opened (" + std::to_string(error.value()) + ")";
        return run;
    }
    const signature_check check = calls.verify(installer, held);
    std::string why;
    if (check.status != 0) {
        answer.reason = trust_failure_text(check.status);
    } else if (signer.pin && !pinned_signer(calls, check.signer, *signer.pin, why)) {
        answer.reason = "the installer is signed by \"" + check.signer.display_name + "\", not by the pinned signer \"" +
                        signer.name + "\": " + why;
    } else if (!signer.pin && (signer.name.empty() || check.signer.display_name != signer.name)) {
        answer.reason = signer.name.empty() ? "no installer signer is configured"
                                            : "the installer is signed by \"" + check.signer.display_name +
                                                  "\", not by \"" + signer.name + "\"";
    } else {
        process_end end = calls.create_process(command_line, waited);
        // An installer whose manifest asks for elevation is started through
        // the shell, which asks the user; the file is still held meanwhile.
        if (end.error == error_elevation_required) end = calls.run_elevated(installer, arguments_of(command_line), waited);
        if (end.error == 0) {
            answer.result = installer_start::outcome::started;
            run.exit_code = end.exit_code;
        } else {
            answer.result = installer_start::outcome::failed;
            answer.error_code = end.error;
        }
    }
    calls.release(held);
    return run;
}

bool same_folder_with(folder_identity_calls& calls, const wide_string& first, const wide_string& second) {
    const std::optional<file_identity> a = calls.identity(first);
    const std::optional<file_identity> b = calls.identity(second);
    if (!a || !b) return false;
    const auto unknown = [](const file_identity& identity) {
        return std::all_of(identity.id.begin(), identity.id.end(), [](unsigned char byte) { return byte == 0; });
    };
    if (unknown(*a) || unknown(*b)) return false;
    return a->volume == b->volume && a->id == b->id;
}

namespace {

std::string name_text(const CERT_NAME_BLOB& name, DWORD flags) {
    CERT_NAME_BLOB copy = name;
    const DWORD units = CertNameToStrW(X509_ASN_ENCODING, &copy, flags, nullptr, 0);
    if (units <= 1) return std::string();
    std::vector<wchar_t> text(units, L'\0');
    CertNameToStrW(X509_ASN_ENCODING, &copy, flags, text.data(), units);
    return utf8(text.data());
}

std::string key_hash(const CERT_PUBLIC_KEY_INFO& key) {
    BYTE* encoded = nullptr;
    DWORD size = 0;
    if (!CryptEncodeObjectEx(X509_ASN_ENCODING, X509_PUBLIC_KEY_INFO, &key, CRYPT_ENCODE_ALLOC_FLAG, nullptr, &encoded,
                             &size)) {
        return std::string();
    }
    BYTE hash[32] = {};
    DWORD hash_size = sizeof hash;
    const bool hashed =
        CryptHashCertificate2(BCRYPT_SHA256_ALGORITHM, 0, nullptr, encoded, size, hash, &hash_size) && hash_size == 32;
    LocalFree(encoded);
    if (!hashed) return std::string();
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (const BYTE byte : hash) {
        text.push_back(digits[byte >> 4]);
        text.push_back(digits[byte & 0xF]);
    }
    return text;
}

// The leaf signer of a file that WinVerifyTrust has just accepted, read from
// the same verification state.
signer_identity signer_of(HANDLE state) {
    signer_identity identity;
    CRYPT_PROVIDER_DATA* data = WTHelperProvDataFromStateData(state);
    if (data == nullptr) return identity;
    CRYPT_PROVIDER_SGNR* signer = WTHelperGetProvSignerFromChain(data, 0, FALSE, 0);
    if (signer == nullptr || signer->csCertChain == 0 || signer->pasCertChain == nullptr) return identity;
    PCCERT_CONTEXT certificate = signer->pasCertChain[0].pCert;
    if (certificate == nullptr || certificate->pCertInfo == nullptr) return identity;
    const DWORD units = CertGetNameStringW(certificate, CERT_NAME_SIMPLE_DISPLAY_TYPE, 0, nullptr, nullptr, 0);
    if (units > 1) {
        std::vector<wchar_t> name(units, L'\0');
        CertGetNameStringW(certificate, CERT_NAME_SIMPLE_DISPLAY_TYPE, 0, nullptr, name.data(), units);
        identity.display_name = utf8(name.data());
    }
    const CERT_INFO& info = *certificate->pCertInfo;
    identity.subject = name_text(info.Subject, CERT_X500_NAME_STR);
    identity.subject_reversed = name_text(info.Subject, CERT_X500_NAME_STR | CERT_NAME_STR_REVERSE_FLAG);
    identity.issuer = name_text(info.Issuer, CERT_X500_NAME_STR);
    identity.issuer_reversed = name_text(info.Issuer, CERT_X500_NAME_STR | CERT_NAME_STR_REVERSE_FLAG);
    identity.key_sha256 = key_hash(info.SubjectPublicKeyInfo);
    return identity;
}

class system_installer_calls : public installer_calls {
public:
    HANDLE hold(const wide_string& path, DWORD& error) override {
        // Readers may share the file; nobody may write, rename or delete it
        // until the checked file is running.
        HANDLE held = CreateFileW(native(path), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        error = held == INVALID_HANDLE_VALUE ? GetLastError() : 0;
        return held;
    }
    void release(HANDLE held) override { CloseHandle(held); }

    signature_check verify(const wide_string& path, HANDLE held) override {
        WINTRUST_FILE_INFO file{};
        file.cbStruct = sizeof file;
        file.pcwszFilePath = native(path);
        file.hFile = held;  // the very file that is started afterwards
        WINTRUST_DATA trust{};
        trust.cbStruct = sizeof trust;
        trust.dwUIChoice = WTD_UI_NONE;
        // A revoked signing certificate, or a revoked authority between it
        // and the root, refuses the installer.
        trust.fdwRevocationChecks = WTD_REVOKE_WHOLECHAIN;
        trust.dwProvFlags = WTD_REVOCATION_CHECK_CHAIN_EXCLUDE_ROOT;
        trust.dwUnionChoice = WTD_CHOICE_FILE;
        trust.pFile = &file;
        trust.dwStateAction = WTD_STATEACTION_VERIFY;
        GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
        signature_check check;
        check.status = WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &trust);
        if (check.status == ERROR_SUCCESS) check.signer = signer_of(trust.hWVTStateData);
        trust.dwStateAction = WTD_STATEACTION_CLOSE;
        WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &trust);
        return check;
    }

    std::optional<std::string> canonical_name(const std::string& name) override {
        const std::wstring text = wide(name);
        DWORD size = 0;
        if (!CertStrToNameW(X509_ASN_ENCODING, text.c_str(), CERT_X500_NAME_STR, nullptr, nullptr, &size, nullptr)) {
            return std::nullopt;
        }
        std::vector<BYTE> encoded(size);
        if (!CertStrToNameW(X509_ASN_ENCODING, text.c_str(), CERT_X500_NAME_STR, nullptr, encoded.data(), &size,
                            nullptr)) {
            return std::nullopt;
        }
        CERT_NAME_BLOB blob{size, encoded.data()};
        return name_text(blob, CERT_X500_NAME_STR);
    }

    process_end create_process(const wide_string& command_line, bool waited) override {
        std::vector<wchar_t> line(command_line.begin(), command_line.end());
        line.push_back(L'\0');
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process{};
        process_end end;
        if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, waited ? CREATE_NO_WINDOW : 0, nullptr,
                            nullptr, &startup, &process)) {
            end.error = GetLastError();
            return end;
        }
        CloseHandle(process.hThread);
        if (waited) end.exit_code = wait_for_end(process.hProcess);
        CloseHandle(process.hProcess);
        return end;
    }

    process_end run_elevated(const wide_string& file, const wide_string& parameters, bool waited) override {
        SHELLEXECUTEINFOW execute{};
        execute.cbSize = sizeof execute;
        execute.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC;
        execute.lpVerb = L"runas";
        execute.lpFile = native(file);
        execute.lpParameters = native(parameters);
        execute.nShow = waited ? SW_HIDE : SW_SHOWNORMAL;
        process_end end;
        if (!ShellExecuteExW(&execute)) {
            end.error = GetLastError();
            return end;
        }
        if (execute.hProcess) {
            if (waited) end.exit_code = wait_for_end(execute.hProcess);
            CloseHandle(execute.hProcess);
        }
        return end;
    }

private:
    static DWORD wait_for_end(HANDLE process) {
        WaitForSingleObject(process, INFINITE);
        DWORD code = 0;
        GetExitCodeProcess(process, &code);
        return code;
    }
};

class system_folder_identity : public folder_identity_calls {
public:
    std::optional<file_identity> identity(const wide_string& path) override {
        const handle_closer folder(CreateFileW(native(path), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                               nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
        if (folder.get() == INVALID_HANDLE_VALUE) return std::nullopt;
        file_identity identity;
        // The 128-bit identity, which ReFS needs (its 64-bit index is not
        // unique); the 64-bit index where the file system has no other.
        FILE_ID_INFO id{};
        if (GetFileInformationByHandleEx(folder.get(), FileIdInfo, &id, sizeof id)) {
            identity.volume = id.VolumeSerialNumber;
            std::copy(std::begin(id.FileId.Identifier), std::end(id.FileId.Identifier), identity.id.begin());
            return identity;
        }
        BY_HANDLE_FILE_INFORMATION information{};
        if (!GetFileInformationByHandle(folder.get(), &information)) return std::nullopt;
        identity.volume = information.dwVolumeSerialNumber;
        const std::uint64_t index = (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32) |
                                    information.nFileIndexLow;
        for (std::size_t byte = 0; byte < 8; ++byte) {
            identity.id[byte] = static_cast<unsigned char>(index >> (8 * byte));
        }
        return identity;
    }
};

class win32_process : public process_service {
public:
    bool can_install_for_all_users() override {
        HANDLE token = nullptr;
        if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
        handle_closer closer(token);
        TOKEN_ELEVATION_TYPE type = TokenElevationTypeDefault;
        DWORD size = 0;
        if (GetTokenInformation(token, TokenElevationType, &type, sizeof type, &size) &&
            type != TokenElevationTypeDefault) {
            return true;
        }
        SID_IDENTIFIER_AUTHORITY authority = SECURITY_NT_AUTHORITY;
        PSID administrators = nullptr;
        if (!AllocateAndInitializeSid(&authority, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0,
                                      0, 0, &administrators)) {
            return false;
        }
        BOOL member = FALSE;
        if (!CheckTokenMembership(nullptr, administrators, &member)) member = FALSE;
        FreeSid(administrators);
        return member != FALSE;
    }

    bool same_folder(const wide_string& first, const wide_string& second) override {
        return same_folder_with(folders_, first, second);
    }

    installer_start start_installer(const wide_string& installer, const wide_string& command_line,
                                    const std::string& expected_signer) override {
        const installer_signer_pin pin = installer_signer_pin_of_build();
        return start_installer_with(calls_, installer, command_line, signer_wanted{expected_signer, &pin}, false).start;
    }

    installer_run run_installer(const wide_string& installer, const wide_string& command_line,
                                const std::string& expected_signer) override {
        const installer_signer_pin pin = runtime_installer_signer_pin_of_build();
        return start_installer_with(calls_, installer, command_line, signer_wanted{expected_signer, &pin}, true);
    }

private:
    system_installer_calls calls_;
    system_folder_identity folders_;
};

}  // namespace
}  // namespace win32

template <>
process_service& service_slot<process_service>::system() {
    static win32::win32_process instance;
    return instance;
}

}  // namespace platform
}  // namespace wl
