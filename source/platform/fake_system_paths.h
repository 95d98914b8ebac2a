#pragma once
// Test driver for the system paths. While a scoped_fake_system_paths lives,
// every reader of them in the program sees its texts.

#include <mutex>

#include "platform/system_paths.h"

namespace wl {
namespace platform {

class fake_system_paths : public system_paths_service {
public:
    wide_string temp_folder() override {
        std::lock_guard<std::mutex> guard(lock_);
        return temp_folder_;
    }
    wide_string executable_path() override {
        std::lock_guard<std::mutex> guard(lock_);
        return executable_path_;
    }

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

class scoped_fake_system_paths : public fake_system_paths {
public:
    scoped_fake_system_paths() { install_system_paths(this); }
    ~scoped_fake_system_paths() override { install_system_paths(nullptr); }
    scoped_fake_system_paths(const scoped_fake_system_paths&) = delete;
    scoped_fake_system_paths& operator=(const scoped_fake_system_paths&) = delete;
};

}  // namespace platform
}  // namespace wl
