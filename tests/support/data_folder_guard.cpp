#include "support/data_folder_guard.h"

#include <atomic>

#include "WLCore/debug_log.h"
#include "WLCore/folders.h"
#include "WLCore/wl_utf8.h"

namespace wl {
namespace tests {
namespace {

std::atomic<std::uint32_t> test_level{0x2};

std::uint32_t read_test_level() { return test_level.load(); }

}  // namespace

data_folder_guard::data_folder_guard() : local_(temp_.path()), folders_(to_wstr(local_)) {}

data_folder_guard::data_folder_guard(const std::string& local_folder_name)
    : local_(temp_.file(local_folder_name)), folders_(to_wstr(local_)) {
    temp_.make_folder(local_folder_name);
}

data_folder_guard::~data_folder_guard() = default;

std::string data_folder_guard::expected_data_folder() const { return local_ + "/" + data_folder_name; }

scoped_debug_log::scoped_debug_log(std::uint32_t level) {
    set_level(level);
    debug_log::set_level_reader(&read_test_level);
    debug_log::open();
}

scoped_debug_log::~scoped_debug_log() {
    debug_log::close();
    debug_log::set_level_reader(nullptr);
}

void scoped_debug_log::set_level(std::uint32_t level) { test_level.store(level); }

std::string scoped_debug_log::contents() { return debug_log::read_all(); }

}  // namespace tests
}  // namespace wl
