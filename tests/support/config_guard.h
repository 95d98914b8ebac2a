#pragma once
// A fresh settings object for one test, with the data folder and the program
// folder in a new temporary folder and the debug log writing there. The
// object is config::instance() while the guard lives; everything is undone
// and the folder removed afterwards.

#include <memory>
#include <string>

#include "WLCore/config.h"
#include "support/fakes/fake_known_folders.h"
#include "support/fakes/fake_system_paths.h"
#include "support/installed.h"
#include "support/temp_folder.h"

namespace wl {
namespace tests {

class config_guard {
public:
    enum start_mode {
        defaults_only,        // every default set, no file read
        read_settings_files,  // also the start-up reading of the settings files
    };

    explicit config_guard(start_mode mode = defaults_only);
    ~config_guard();
    config_guard(const config_guard&) = delete;
    config_guard& operator=(const config_guard&) = delete;

    config& settings() { return *settings_; }

    // Replaces the object with a new one over the same folders (what the next
    // start of the program would see).
    config& restart(start_mode mode = read_settings_files);

    // UTF-8 paths with "/" separators.
    const std::string& data_folder() const { return data_folder_; }
    const std::string& program_folder() const { return program_folder_; }
    std::string settings_file() const { return data_folder_ + "/wendlowd.json"; }
    std::string first_run_file() const { return program_folder_ + "/base_config.json"; }

    // The debug log's text since the guard began, and emptying it.
    std::string log_text() const;
    void clear_log() const;

    // Whole files as bytes; read_file gives empty text for a missing file.
    static std::string read_file(const std::string& path);
    static void write_file(const std::string& path, const std::string& bytes);
    static bool exists(const std::string& path);

private:
    temp_folder root_;
    installed<fake_known_folders> folders_;
    installed<fake_system_paths> paths_;
    std::string data_folder_;
    std::string program_folder_;
    std::unique_ptr<config> settings_;
};

}  // namespace tests
}  // namespace wl
