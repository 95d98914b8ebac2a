#pragma once
// Starting the update installer: who the user is allowed to install for,
// whether two paths are one folder, and starting an installer only once its
// signature and its signer have been checked.

#include <cstdint>
#include <string>

#include "platform/service_slot.h"
#include "platform/wide_text.h"

namespace wl {
namespace platform {

struct installer_start {
    enum class outcome {
        started,  // running beside the client; the client does not wait
        refused,  // not signed, badly signed or by another signer: never started
        failed,   // verified, but the system could not start it
    };
    outcome result = outcome::refused;
    std::string reason;            // why it was refused (UTF-8)
    std::uint32_t error_code = 0;  // the system's error when it failed to start
};

// An installer started and waited for.
struct installer_run {
    installer_start start;        // as start_installer reports it
    std::uint32_t exit_code = 0;  // its exit code, when it was started
};

// Who must have signed an installer for it to be started: the signing
// certificate's public key (the SHA-256 of its DER-encoded
// SubjectPublicKeyInfo, in hex), or its subject together with its issuer
// (distinguished names such as "CN=Wendlow, O=Wendlow, C=US", in either
// order of their parts), or both, when each one given must match. A display
// name alone is never enough: any trusted authority may issue a certificate
// with any name.
struct installer_signer_pin {
    std::string key_sha256;
    std::string subject;
    std::string issuer;

    // A key, or a subject with its issuer.
    bool usable() const { return !key_sha256.empty() || (!subject.empty() && !issuer.empty()); }
};

// The pin of this build (the build settings WENDLOW_INSTALLER_SIGNER_KEY_SHA256,
// WENDLOW_INSTALLER_SIGNER_SUBJECT and WENDLOW_INSTALLER_SIGNER_ISSUER).
installer_signer_pin installer_signer_pin_of_build();
// The pin of the WebView2 runtime's installer (the build settings
// WENDLOW_RUNTIME_INSTALLER_SIGNER_SUBJECT and _ISSUER).
installer_signer_pin runtime_installer_signer_pin_of_build();

#if defined(WENDLOW_TEST_SEAMS)
namespace tests {
// Tests pin the throw-away signers of their fixtures; an unusable pin goes
// back to the build's.
void set_installer_signer_pin(const installer_signer_pin& pin);
}  // namespace tests
#endif

class process_service {
public:
    virtual ~process_service() = default;

    // Whether the user of this process can install for all users: the process
    // runs elevated, or with the restricted token of an administrator who can
    // elevate, or its user is in the built-in Administrators group.
    virtual bool can_install_for_all_users() = 0;

    // Whether both paths name the same existing folder (the same volume and
    // file identity), however the two are written; false when the file
    // system cannot tell a folder's identity.
    virtual bool same_folder(const wide_string& first, const wide_string& second) = 0;

    // Empty where start_installer can check an installer's signature; else
    // why it cannot (no installer is then worth downloading).
    virtual std::string why_installers_cannot_be_checked() { return std::string(); }

    // Starts the installer file with the command line as a new process, with
    // no inherited handles, the client's environment and current folder; an
    // installer that asks for elevation is started elevated (the user is
    // asked). It is started only when it carries a valid signature, checked
    // for revocation along its whole chain, by the signer the build pins
    // (installer_signer_pin_of_build); `expected_signer` names that signer in
    // the reasons given. A revocation check that cannot be made now refuses
    // the start (the next update tries again). The file is held against
    // writes from the check until the process has started, so what was
    // checked is what runs.
    virtual installer_start start_installer(const wide_string& installer, const wide_string& command_line,
                                            const std::string& expected_signer) = 0;

    // Starts an installer as start_installer does, but without a console
    // window, and waits without a time limit until it ends (call it from a
    // thread of its own). Its signature is checked the same way, its signer
    // against runtime_installer_signer_pin_of_build: this is for a third
    // party's installer shipped beside the program (the WebView2 runtime's).
    virtual installer_run run_installer(const wide_string& installer, const wide_string& command_line,
                                        const std::string& expected_signer) = 0;
};

inline process_service& current_process() { return service_slot<process_service>::current(); }

}  // namespace platform
}  // namespace wl
