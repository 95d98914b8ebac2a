#include "support/temp_folder.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <system_error>

#include "platform/unicode.h"
#include "platform/files.h"

namespace wl {
namespace tests {
namespace {

namespace fs = std::filesystem;

fs::path native(const std::string& utf8) { return platform::system_path(platform::unicode::utf8_to_utf16(utf8)); }

std::string unique_name() {
    static std::atomic<unsigned> counter{0};
    std::random_device seed;
    std::mt19937_64 random(seed());
    return "wendlow-test-" + std::to_string(random() % 1000000000ULL) + "-" + std::to_string(counter++);
}

}  // namespace

temp_folder::temp_folder() {
    std::string base = platform::unicode::utf8_from_utf16(platform::wide_path(fs::temp_directory_path()));
    for (char& c : base) {
        if (c == '\\') c = '/';
    }
    while (!base.empty() && base.back() == '/') base.pop_back();
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string candidate = base + "/" + unique_name();
        std::error_code error;
        if (fs::create_directory(native(candidate), error)) {
            path_ = candidate;
            return;
        }
    }
    throw std::runtime_error("no temporary folder could be made in " + base);
}

temp_folder::~temp_folder() {
    std::error_code error;
    fs::remove_all(native(path_), error);
}

std::string temp_folder::file(const std::string& relative) const { return path_ + "/" + relative; }

void temp_folder::write_file(const std::string& relative, const std::string& contents) const {
    const fs::path target = native(file(relative));
    fs::create_directories(target.parent_path());
    std::ofstream out(target, std::ios_base::binary | std::ios_base::trunc);
    out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
    if (!out) throw std::runtime_error("cannot write " + file(relative));
}

std::string temp_folder::read_file(const std::string& relative) const {
    std::ifstream in(native(file(relative)), std::ios_base::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool temp_folder::exists(const std::string& relative) const {
    std::error_code error;
    return fs::exists(native(file(relative)), error);
}

void temp_folder::make_folder(const std::string& relative) const { fs::create_directories(native(file(relative))); }

}  // namespace tests
}  // namespace wl
