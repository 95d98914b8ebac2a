#include <windows.h>
#include <softpub.h>
#include <wincrypt.h>
#include <wintrust.h>

#include <string>
#include <vector>

#include "platform/process.h"
#include "platform/unicode.h"

namespace wl {
namespace platform {
namespace {

class handle_closer {
public:
    explicit handle_closer(HANDLE handle) : handle_(handle) {}
    ~handle_closer() {
        if (handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
    }
    handle_closer(const handle_closer&) = delete;
    handle_closer& operator=(const handle_closer&) = delete;
    HANDLE get() const { return handle_; }

private:
    HANDLE handle_;
};

const wchar_t* wide(const wide_string& text) { return reinterpret_cast<const wchar_t*>(text.c_str()); }

bool folder_identity(const wide_string& path, BY_HANDLE_FILE_INFORMATION& information) {
    handle_closer folder(CreateFileW(wide(path), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                     OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (folder.get() == INVALID_HANDLE_VALUE) return false;
    return GetFileInformationByHandle(folder.get(), &information) != 0;
}

// The simple display name of the leaf signer of a file that WinVerifyTrust
// has just accepted, read from the same verification state.
std::string signer_name(HANDLE state) {
    CRYPT_PROVIDER_DATA* data = WTHelperProvDataFromStateData(state);
    if (data == nullptr) return std::string();
    CRYPT_PROVIDER_SGNR* signer = WTHelperGetProvSignerFromChain(data, 0, FALSE, 0);
    if (signer == nullptr || signer->csCertChain == 0 || signer->pasCertChain == nullptr) return std::string();
    PCCERT_CONTEXT certificate = signer->pasCertChain[0].pCert;
    if (certificate == nullptr) return std::string();
    const DWORD units = CertGetNameStringW(certificate, CERT_NAME_SIMPLE_DISPLAY_TYPE, 0, nullptr, nullptr, 0);
    if (units <= 1) return std::string();
    std::vector<wchar_t> name(units, L'\0');
    CertGetNameStringW(certificate, CERT_NAME_SIMPLE_DISPLAY_TYPE, 0, nullptr, name.data(), units);
    return unicode::utf8_from_utf16(wide_string(reinterpret_cast<const wide_char*>(name.data())));
}

std::string trust_failure_text(LONG status) {
    switch (status) {
    case TRUST_E_NOSIGNATURE: return "the installer is not signed";
    case TRUST_E_BAD_DIGEST: return "the installer was changed after it was signed";
    case CERT_E_EXPIRED: return "the installer's certificate has expired";
    case CERT_E_REVOKED: return "the installer's certificate was revoked";
    case CERT_E_UNTRUSTEDROOT:
    case CERT_E_CHAINING: return "the installer's certificate is not trusted";
    case TRUST_E_EXPLICIT_DISTRUST: return "the installer's signer is distrusted";
    default: return "the installer's signature is not valid (" + std::to_string(static_cast<unsigned long>(status)) + ")";
    }
}

// Checks the Authenticode signature of a file and gives the signer's name.
bool verify_signature(const wide_string& path, HANDLE held, std::string& signer, std::string& reason) {
    WINTRUST_FILE_INFO file{};
    file.cbStruct = sizeof file;
    file.pcwszFilePath = wide(path);
    file.hFile = held;  // the very file that is started afterwards
    WINTRUST_DATA trust{};
    trust.cbStruct = sizeof trust;
    trust.dwUIChoice = WTD_UI_NONE;
    trust.fdwRevocationChecks = WTD_REVOKE_NONE;
    trust.dwUnionChoice = WTD_CHOICE_FILE;
    trust.pFile = &file;
    trust.dwStateAction = WTD_STATEACTION_VERIFY;
    GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
    const LONG status = WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &trust);
    if (status == ERROR_SUCCESS) {
        signer = signer_name(trust.hWVTStateData);
    } else {
        reason = trust_failure_text(status);
    }
    trust.dwStateAction = WTD_STATEACTION_CLOSE;
    WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &trust);
    return status == ERROR_SUCCESS;
}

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
        BY_HANDLE_FILE_INFORMATION a{};
        BY_HANDLE_FILE_INFORMATION b{};
        if (!folder_identity(first, a) || !folder_identity(second, b)) return false;
        return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
               a.nFileIndexLow == b.nFileIndexLow;
    }

    installer_start start_installer(const wide_string& installer, const wide_string& command_line,
                                    const std::string& expected_signer) override {
        PROCESS_INFORMATION process{};
        const installer_start answer = start_checked(installer, command_line, expected_signer, 0, process);
        if (answer.result == installer_start::outcome::started) {
            CloseHandle(process.hProcess);
            CloseHandle(process.hThread);
        }
        return answer;
    }

    installer_run run_installer(const wide_string& installer, const wide_string& command_line,
                                const std::string& expected_signer) override {
        installer_run run;
        PROCESS_INFORMATION process{};
        run.start = start_checked(installer, command_line, expected_signer, CREATE_NO_WINDOW, process);
        if (run.start.result != installer_start::outcome::started) return run;
        CloseHandle(process.hThread);
        WaitForSingleObject(process.hProcess, INFINITE);
        DWORD code = 0;
        if (GetExitCodeProcess(process.hProcess, &code)) run.exit_code = code;
        CloseHandle(process.hProcess);
        return run;
    }

private:
    // The checks, then the start; a started process's handles are the
    // caller's to close.
    static installer_start start_checked(const wide_string& installer, const wide_string& command_line,
                                         const std::string& expected_signer, DWORD creation_flags,
                                         PROCESS_INFORMATION& process) {
        installer_start answer;
        // Readers may share the file; nobody may write, rename or delete it
        // until the checked file is running.
        handle_closer hold(CreateFileW(wide(installer), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                       FILE_ATTRIBUTE_NORMAL, nullptr));
        if (hold.get() == INVALID_HANDLE_VALUE) {
            answer.reason = "the installer cannot be opened (" + std::to_string(GetLastError()) + ")";
            return answer;
        }
        std::string signer;
        if (!verify_signature(installer, hold.get(), signer, answer.reason)) return answer;
        if (expected_signer.empty()) {
            answer.reason = "no installer signer is configured";
            return answer;
        }
        if (signer != expected_signer) {
            answer.reason = "the installer is signed by \"" + signer + "\", not by \"" + expected_signer + "\"";
            return answer;
        }
        std::vector<wchar_t> line(command_line.begin(), command_line.end());
        line.push_back(L'\0');
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, creation_flags, nullptr, nullptr, &startup,
                            &process)) {
            answer.result = installer_start::outcome::failed;
            answer.error_code = GetLastError();
            return answer;
        }
        answer.result = installer_start::outcome::started;
        return answer;
    }
};

}  // namespace

template <>
process_service& service_slot<process_service>::system() {
    static win32_process instance;
    return instance;
}

}  // namespace platform
}  // namespace wl
