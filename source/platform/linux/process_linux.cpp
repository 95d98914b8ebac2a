#include <sys/stat.h>
#include <unistd.h>

#include "platform/files.h"
#include "platform/process.h"

namespace wl {
namespace platform {
namespace {

class linux_process : public process_service {
public:
    bool can_install_for_all_users() override { return geteuid() == 0; }

    bool same_folder(const wide_string& first, const wide_string& second) override {
        struct stat a {};
        struct stat b {};
        if (stat(system_path(first).c_str(), &a) != 0 || stat(system_path(second).c_str(), &b) != 0) return false;
        return S_ISDIR(a.st_mode) && S_ISDIR(b.st_mode) && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
    }

    // There is no way to check a Windows installer's signature here, so no
    // installer is ever started on Linux.
    installer_start start_installer(const wide_string&, const wide_string&, const std::string&) override {
        installer_start refusal;
        refusal.result = installer_start::outcome::refused;
        refusal.reason = "installer signatures cannot be verified on this system";
        return refusal;
    }
    installer_run run_installer(const wide_string& installer, const wide_string& command_line,
                                const std::string& expected_signer) override {
        installer_run run;
        run.start = start_installer(installer, command_line, expected_signer);
        return run;
    }
};

}  // namespace

template <>
process_service& service_slot<process_service>::system() {
    static linux_process instance;
    return instance;
}

}  // namespace platform
}  // namespace wl
