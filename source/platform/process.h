#pragma once
// Starting the update installer: who the user is allowed to install for,
// whether two paths are one folder, and starting an installer only once its
// signature has been checked.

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

class process_service {
public:
    virtual ~process_service() = default;

    // Whether the user of this process can install for all users: the process
    // runs elevated, or with the restricted token of an administrator who can
    // elevate, or its user is in the built-in Administrators group.
    virtual bool can_install_for_all_users() = 0;

    // Whether both paths name the same existing folder (the same volume and
    // file index), however the two are written.
    virtual bool same_folder(const wide_string& first, const wide_string& second) = 0;

    // Starts the installer file with the command line as a new process, with
    // no inherited handles, the client's environment and current folder. It
    // is started only when it carries a valid signature whose signer's name
    // is `expected_signer`; the file is held against writes from the check
    // until the process has started, so what was checked is what runs.
    virtual installer_start start_installer(const wide_string& installer, const wide_string& command_line,
                                            const std::string& expected_signer) = 0;

    // Starts an installer as start_installer does, after the same checks,
    // but without a console window, and waits without a time limit until it
    // ends (call it from a thread of its own).
    virtual installer_run run_installer(const wide_string& installer, const wide_string& command_line,
                                        const std::string& expected_signer) = 0;
};

inline process_service& current_process() { return service_slot<process_service>::current(); }

}  // namespace platform
}  // namespace wl
