#pragma once
// The user's temporary folder and the running program's path, as the system
// gives them (UTF-16, the platform's own separators). The program's folder is
// taken from this path in one place (known_folders.h program_folder). Tests
// install a fake (tests/support/fakes/fake_system_paths.h) to set both.

#include "platform/service_slot.h"
#include "platform/wide_text.h"

namespace wl {
namespace platform {

class system_paths_service {
public:
    virtual ~system_paths_service() = default;
    // The temporary folder, ending in a separator; empty when unknown.
    virtual wide_string temp_folder() = 0;
    // The full path of the running program's executable; empty when unknown.
    virtual wide_string executable_path() = 0;
};

// The service the program reads: the system's unless a test installed another.
inline system_paths_service& current_system_paths() { return service_slot<system_paths_service>::current(); }

// The system's own answers (implemented per platform): GetTempPathW and
// GetModuleFileNameW on Windows; TMPDIR (else /tmp) and /proc/self/exe on Linux.
wide_string system_temp_folder();
wide_string system_executable_path();

}  // namespace platform
}  // namespace wl
