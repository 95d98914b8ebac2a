#include "support/config_guard.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "WLCore/debug_log.h"
#include "WLCore/folders.h"
#include "WLCore/wl_utf8.h"
#include "platform/system_paths.h"

namespace wl {
namespace tests {
namespace {

namespace fs = std::filesystem;

fs::path native(const std::string& utf8) { return fs::u8path(utf8); }

// As at start-up, the object is the instance while it reads its files.
std::unique_ptr<config> make_settings(config_guard::start_mode mode) {
    std::unique_ptr<config> object = config::create_for_test();
    config::set_test_instance(object.get());
    if (mode == config_guard::read_settings_files) object->read_settings_files_for_test();
    return object;
}

}  // namespace

config_guard::config_guard(start_mode mode) : folders_(to_wstr(root_.file("appdata"))) {
    root_.make_folder("appdata");
    root_.make_folder("program");
    paths_.set_temp_folder(platform::system_temp_folder());
    paths_.set_executable_path(to_wstr(root_.file("program/wendlow.exe")));
    data_folder_ = wl::data_folder();
    program_folder_ = wl::program_folder();
    fs::create_directories(native(data_folder_));

    debug_log::close();
    debug_log::open();
    settings_ = make_settings(mode);
}

config_guard::~config_guard() {
    config::set_test_instance(nullptr);
    settings_.reset();
    debug_log::close();
}

config& config_guard::restart(start_mode mode) {
    config::set_test_instance(nullptr);
    settings_.reset();
    settings_ = make_settings(mode);
    return *settings_;
}

std::string config_guard::log_text() const { return debug_log::read_all(); }

void config_guard::clear_log() const { debug_log::restart(); }

std::string config_guard::read_file(const std::string& path) {
    std::ifstream stream(native(path), std::ios_base::binary);
    std::ostringstream bytes;
    bytes << stream.rdbuf();
    return bytes.str();
}

void config_guard::write_file(const std::string& path, const std::string& bytes) {
    std::ofstream stream(native(path), std::ios_base::binary | std::ios_base::trunc);
    stream.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!stream) throw std::runtime_error("config_guard: cannot write " + path);
}

bool config_guard::exists(const std::string& path) {
    std::error_code error;
    return fs::exists(native(path), error);
}

}  // namespace tests
}  // namespace wl
