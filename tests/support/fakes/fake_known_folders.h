#pragma once
// The known folders for tests: a settable local application-data folder
// (empty reads as a folder the system cannot give).
//
//     wl::tests::installed<wl::tests::fake_known_folders> folders(u"/tmp/x");

#include <mutex>

#include "platform/known_folders.h"

namespace wl {
namespace tests {

class fake_known_folders : public platform::known_folders_service {
public:
    using service = platform::known_folders_service;

    explicit fake_known_folders(wide_string local_application_data = wide_string())
        : local_application_data_(std::move(local_application_data)) {}

    wide_string local_application_data_folder() override {
        std::lock_guard<std::mutex> guard(lock_);
        return local_application_data_;
    }

    // Driver.
    void set_local_application_data_folder(const wide_string& folder) {
        std::lock_guard<std::mutex> guard(lock_);
        local_application_data_ = folder;
    }

private:
    std::mutex lock_;
    wide_string local_application_data_;
};

}  // namespace tests
}  // namespace wl
