#pragma once
// Points the user's local application-data folder (and so the data folder)
// at a temporary folder for one test; scoped_debug_log also opens the debug
// log there with a chosen level and closes it afterwards.

#include <cstdint>
#include <string>

#include "support/fakes/fake_known_folders.h"
#include "support/installed.h"
#include "support/temp_folder.h"

namespace wl {
namespace tests {

class data_folder_guard {
public:
    // The local application-data folder is the temporary folder itself.
    data_folder_guard();
    // ... or a folder of that name inside it (made at once), e.g. to try
    // non-ASCII names.
    explicit data_folder_guard(const std::string& local_folder_name);
    ~data_folder_guard();
    data_folder_guard(const data_folder_guard&) = delete;
    data_folder_guard& operator=(const data_folder_guard&) = delete;

    const temp_folder& temp() const { return temp_; }
    // UTF-8, "/" separators.
    const std::string& local_application_data() const { return local_; }
    // local_application_data() + "/Wendlow"
    std::string expected_data_folder() const;

private:
    temp_folder temp_;
    std::string local_;
    installed<fake_known_folders> folders_;
};

// Needs a data_folder_guard that lives longer.
class scoped_debug_log {
public:
    explicit scoped_debug_log(std::uint32_t level = 0x2);
    ~scoped_debug_log();
    scoped_debug_log(const scoped_debug_log&) = delete;
    scoped_debug_log& operator=(const scoped_debug_log&) = delete;

    static void set_level(std::uint32_t level);
    // The log file's whole text.
    static std::string contents();
};

}  // namespace tests
}  // namespace wl
