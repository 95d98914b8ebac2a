#pragma once
// The system paths for tests: a settable temporary folder and executable path
// (and so the program folder, which comes from the executable's path).
//
//     wl::tests::installed<wl::tests::fake_system_paths> paths;
//     paths.set_executable_path(u"C:\\Program Files\\Wendlow\\wendlow.exe");

#include <mutex>

#include "platform/system_paths.h"

namespace wl {
namespace tests {

class fake_system_paths : public platform::system_paths_service {
public:
    using service = platform::system_paths_service;

    wide_string temp_folder() override {
        std::lock_guard<std::mutex> guard(lock_);
        return temp_folder_;
    }
    wide_string executable_path() override {
        std::lock_guard<std::mutex> guard(lock_);
        return executable_path_;
    }

    // Driver.
    void set_temp_folder(const wide_string& folder) {
        std::lock_guard<std::mutex> guard(lock_);
        temp_folder_ = folder;
    }
    void set_executable_path(const wide_string& path) {
        std::lock_guard<std::mutex> guard(lock_);
        executable_path_ = path;
    }

private:
    std::mutex lock_;
    wide_string temp_folder_;
    wide_string executable_path_;
};

}  // namespace tests
}  // namespace wl
