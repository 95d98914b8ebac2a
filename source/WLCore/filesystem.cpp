#include "WLCore/filesystem.h"

#include <filesystem>
#include <system_error>

#include "WLCore/debug_log.h"
#include "WLCore/wl_utf8.h"
#include "platform/error_text.h"
#include "platform/files.h"

namespace wl {
namespace filesystem {
namespace {

namespace fs = std::filesystem;

fs::path native(const std::string& path) { return platform::system_path(to_wstr(path)); }

std::string from_native(const fs::path& path) {
    std::string text = to_str(platform::wide_path(path));
    for (char& c : text) {
        if (c == '\\') c = '/';
    }
    return text;
}

[[noreturn]] void fail(const char* operation, const std::string& path, std::error_code error) {
    throw file_error(operation, path, error);
}

bool is_not_found(const std::error_code& error) {
    return error == std::errc::no_such_file_or_directory || error == std::errc::not_a_directory;
}

}  // namespace

file_error::file_error(const std::string& operation, const std::string& path, std::error_code error)
    : fs::filesystem_error(operation, native(path), error),
      text_("filesystem error: " + operation + ": " + platform::system_error_text(error) + " [" + path + "]") {}

file_error::file_error(const std::string& operation, const std::string& path, const std::string& other_path,
                       std::error_code error)
    : fs::filesystem_error(operation, native(path), native(other_path), error),
      text_("filesystem error: " + operation + ": " + platform::system_error_text(error) + " [" + path + "] [" +
            other_path + "]") {}

ofstream::ofstream(const std::string& path, std::ios_base::openmode mode) {
    open(native(path), mode | std::ios_base::out);
}

ifstream::ifstream(const std::string& path, std::ios_base::openmode mode) {
    open(native(path), mode | std::ios_base::in);
}

fstream::fstream(const std::string& path) { open(native(path), std::ios_base::in | std::ios_base::binary); }

void ensure_directory(const std::string& path) {
    if (file_exists(path)) return;
    std::error_code error;
    fs::create_directories(native(path), error);
    // Another thread may have made it in the meantime: that counts as done.
    if (error && !fs::is_directory(native(path))) fail("create_directories", path, error);
}

bool file_exists(const std::string& path) {
    std::error_code error;
    const bool exists = fs::exists(native(path), error);
    if (error) fail("exists", path, error);
    return exists;
}

bool is_regular_file(const std::string& path) {
    std::error_code error;
    const fs::file_status status = fs::status(native(path), error);
    if (status.type() == fs::file_type::not_found) return false;
    if (error && !is_not_found(error)) fail("status", path, error);
    return status.type() == fs::file_type::regular;
}

void rename_file(const std::string& from, const std::string& to) {
    std::error_code error;
    if (!platform::move_file(to_wstr(from), to_wstr(to), error)) {
        throw file_error("rename", from, to, error);
    }
}

void remove_file(const std::string& path) {
    std::error_code error;
    platform::remove_file(to_wstr(path), error);
    if (error && !is_not_found(error)) fail("remove", path, error);
}

std::string file_name_part(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string file_extension(const std::string& path) {
    if (path == "." || path == "..") return std::string();
    const std::size_t dot = path.rfind('.');
    return dot == std::string::npos ? std::string() : path.substr(dot);
}

std::vector<std::string> list_directory(const std::string& path) {
    std::vector<std::string> entries;
    std::error_code error;
    fs::directory_iterator entry(native(path), error);
    if (error) fail("directory_iterator::directory_iterator", path, error);
    // The standard iterator never yields "." and "..".
    for (; entry != fs::directory_iterator(); entry.increment(error)) {
        entries.push_back(from_native(entry->path()));
    }
    if (error) fail("directory_iterator::operator++", path, error);
    return entries;
}

std::int64_t last_write_time(const std::string& path) {
    std::error_code error;
    std::int64_t ticks = 0;
    if (!platform::last_write_ticks(to_wstr(path), ticks, error)) fail("last_write_time", path, error);
    return ticks;
}

}  // namespace filesystem

void load_raw_contents(std::string path, std::vector<char>& bytes) {
    debug_log::write("[wl::load_raw_contents]", log_mask::debug);
    debug_log::write("[wl::load_raw_contents] path " + path, log_mask::debug);
    bytes.clear();
    // A file that is not there is expected by some callers; one that is
    // there and does not read whole is a failure.
    bool failed = false;
    filesystem::ifstream file(path, std::ios_base::binary);
    if (file.is_open()) {
        file.seekg(0, std::ios_base::end);
        const std::streamoff size = file.tellg();
        if (size > 0) {
            file.seekg(0, std::ios_base::beg);
            bytes.resize(static_cast<std::size_t>(size));
            file.read(bytes.data(), size);
            // A file that shrank while being read keeps only what was read.
            bytes.resize(static_cast<std::size_t>(file.gcount()));
            failed = bytes.size() != static_cast<std::size_t>(size);
        } else {
            failed = size < 0;
        }
        file.close();
    } else {
        std::error_code error;
        failed = std::filesystem::exists(platform::system_path(to_wstr(path)), error) || error;
    }
    if (failed) debug_log::write("[wl::load_raw_contents] path " + path + " cannot be read whole", log_mask::error);
    debug_log::write("[wl::load_raw_contents] contents.size " + std::to_string(bytes.size()),
                     failed ? log_mask::error : log_mask::debug);
}

}  // namespace wl
