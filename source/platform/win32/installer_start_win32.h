#pragma once
// Starting an update installer on Windows, and telling whether two paths
// are one folder. The order of the steps and every decision are here; the
// system calls are behind installer_calls and folder_identity_calls, so
// that tests can give the answers that a real Windows gives and the test
// system does not (an installer that needs elevation, a file held by a
// scanner, a share without file identities).

#include <windows.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/process.h"

namespace wl {
namespace platform {
namespace win32 {

// CreateProcessW's error for a program whose manifest asks for elevation
// (the toolchain's headers do not name it).
constexpr DWORD error_elevation_required = 740;

// The certificate that signed a file, as the pin is compared with it.
struct signer_identity {
    std::string display_name;
    // Distinguished names as the system writes them, in both orders of
    // their parts.
    std::string subject;
    std::string subject_reversed;
    std::string issuer;
    std::string issuer_reversed;
    std::string key_sha256;  // lower-case hex
};

struct process_end {
    DWORD error = 0;      // 0 when it was started
    DWORD exit_code = 0;  // when it was waited for
};

struct signature_check {
    LONG status = 0;  // WinVerifyTrust's; 0 when valid and trusted
    signer_identity signer;
};

class installer_calls {
public:
    virtual ~installer_calls() = default;
    // Opens the file for reading, others may only read it: nobody can change,
    // rename or delete it while it is held. INVALID_HANDLE_VALUE and the
    // system's error when it cannot be opened.
    virtual HANDLE hold(const wide_string& path, DWORD& error) = 0;
    virtual void release(HANDLE held) = 0;
    // WinVerifyTrust of the held file, revocation checked for the whole
    // chain but its root, and the leaf signer's identity.
    virtual signature_check verify(const wide_string& path, HANDLE held) = 0;
    // A distinguished name as the system writes it; none when the text is
    // no distinguished name.
    virtual std::optional<std::string> canonical_name(const std::string& name) = 0;
    // CreateProcessW; waited for, without a console window, to its end when
    // `waited`. error is 0, or the system's error.
    virtual process_end create_process(const wide_string& command_line, bool waited) = 0;
    // ShellExecuteExW with "runas" (the user is asked to allow it); error is
    // ERROR_CANCELLED when the user declined.
    virtual process_end run_elevated(const wide_string& file, const wide_string& parameters, bool waited) = 0;
};

// Who must have signed the installer: the pinned signer, or (with no pin)
// a signer whose display name is `name`. The name is given in the reasons.
struct signer_wanted {
    std::string name;
    const installer_signer_pin* pin = nullptr;
};

installer_run start_installer_with(installer_calls& calls, const wide_string& installer,
                                   const wide_string& command_line, const signer_wanted& signer, bool waited);

// The arguments of a command line: what follows its program (quoted or not).
wide_string arguments_of(const wide_string& command_line);

// What the file system tells of a folder's identity: its volume's serial
// number and the folder's 128-bit file identity (the 64-bit file index where
// the file system gives only that).
struct file_identity {
    std::uint64_t volume = 0;
    std::array<unsigned char, 16> id{};
};

class folder_identity_calls {
public:
    virtual ~folder_identity_calls() = default;
    // None when the folder cannot be opened or its identity read.
    virtual std::optional<file_identity> identity(const wide_string& path) = 0;
};

// The same folder: both identities known and equal. An identity of zeros
// (some network shares and file systems give no identity) is unknown: two
// such folders are never taken for one.
bool same_folder_with(folder_identity_calls& calls, const wide_string& first, const wide_string& second);

}  // namespace win32
}  // namespace platform
}  // namespace wl
