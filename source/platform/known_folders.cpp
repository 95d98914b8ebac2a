#include "platform/known_folders.h"

#include <mutex>
#include <optional>

#include "platform/known_folders_driver.h"
#include "platform/system_paths.h"

namespace wl {
namespace platform {
namespace {

struct overrides {
    std::mutex lock;
    std::optional<wide_string> local_application_data;
    std::optional<wide_string> program;
};

overrides& installed() {
    static overrides instance;
    return instance;
}

wide_string answer(std::optional<wide_string> overrides::*which, wide_string (*system_answer)()) {
    {
        overrides& state = installed();
        std::lock_guard<std::mutex> guard(state.lock);
        if (state.*which) return *(state.*which);
    }
    return system_answer();
}

void set(std::optional<wide_string> overrides::*which, std::optional<wide_string> value) {
    overrides& state = installed();
    std::lock_guard<std::mutex> guard(state.lock);
    state.*which = std::move(value);
}

}  // namespace

wide_string local_application_data_folder() {
    return answer(&overrides::local_application_data, &system_local_application_data_folder);
}

wide_string system_program_folder() {
    // The executable's path up to its last separator ("\\" on Windows, "/" on Linux).
    wide_string path = system_executable_path();
    const wide_string::size_type last = path.find_last_of(u"\\/");
    if (last != wide_string::npos) path.erase(last);
    return path;
}

wide_string program_folder() { return answer(&overrides::program, &system_program_folder); }

void override_local_application_data_folder(const wide_string& folder) {
    set(&overrides::local_application_data, folder);
}
void clear_local_application_data_folder_override() { set(&overrides::local_application_data, std::nullopt); }

void override_program_folder(const wide_string& folder) { set(&overrides::program, folder); }
void clear_program_folder_override() { set(&overrides::program, std::nullopt); }

}  // namespace platform
}  // namespace wl
