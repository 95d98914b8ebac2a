#include <cerrno>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files.h"
#include "platform/unicode.h"

namespace wl {
namespace platform {
namespace {

constexpr std::int64_t ticks_per_second = 10000000;

std::error_code last_error() { return std::error_code(errno, std::generic_category()); }

std::int64_t ticks_of(const timespec& time) {
    return static_cast<std::int64_t>(time.tv_sec) * ticks_per_second + time.tv_nsec / 100;
}

timespec timespec_of(std::int64_t ticks) {
    // Floor division, so times before 1970 keep a non-negative nanosecond part.
    std::int64_t seconds = ticks / ticks_per_second;
    std::int64_t rest = ticks % ticks_per_second;
    if (rest < 0) {
        rest += ticks_per_second;
        --seconds;
    }
    timespec out{};
    out.tv_sec = static_cast<time_t>(seconds);
    out.tv_nsec = static_cast<long>(rest * 100);
    return out;
}

bool set_modification_time(const std::string& path, const timespec& modified, std::error_code& error) {
    timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1] = modified;
    if (utimensat(AT_FDCWD, path.c_str(), times, 0) != 0) {
        error = last_error();
        return false;
    }
    return true;
}

}  // namespace

std::filesystem::path system_path(const wide_string& path) {
    return std::filesystem::path(unicode::utf8_from_utf16(path));
}

wide_string wide_path(const std::filesystem::path& path) { return unicode::utf8_to_utf16(path.native()); }

bool remove_file(const wide_string& path, std::error_code& error) {
    error.clear();
    std::filesystem::remove(system_path(path), error);
    if (error == std::errc::no_such_file_or_directory) error.clear();
    return !error;
}

// Linux lets a file be renamed or removed while others hold it open.
bool held_by_another_program(const std::error_code&) { return false; }

bool move_file(const wide_string& from, const wide_string& to, std::error_code& error) {
    error.clear();
    const std::string source = unicode::utf8_from_utf16(from);
    const std::string target = unicode::utf8_from_utf16(to);
    if (::rename(source.c_str(), target.c_str()) == 0) return true;
    if (errno != EXDEV) {
        error = last_error();
        return false;
    }
    // Another file system: copy, carry the write time over, then delete.
    struct stat status {};
    if (::stat(source.c_str(), &status) != 0) {
        error = last_error();
        return false;
    }
    std::filesystem::copy_file(source, target, std::filesystem::copy_options::overwrite_existing, error);
    if (error) return false;
    if (!set_modification_time(target, status.st_mtim, error)) return false;
    if (::unlink(source.c_str()) != 0) {
        error = last_error();
        return false;
    }
    return true;
}

bool last_write_ticks(const wide_string& path, std::int64_t& ticks, std::error_code& error) {
    error.clear();
    struct stat status {};
    if (::stat(unicode::utf8_from_utf16(path).c_str(), &status) != 0) {
        error = last_error();
        return false;
    }
    ticks = ticks_of(status.st_mtim);
    return true;
}

bool set_last_write_ticks(const wide_string& path, std::int64_t ticks, std::error_code& error) {
    error.clear();
    return set_modification_time(unicode::utf8_from_utf16(path), timespec_of(ticks), error);
}

}  // namespace platform
}  // namespace wl
