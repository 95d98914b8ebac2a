#include <cerrno>
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include "platform/unicode.h"
#include "platform/new_files.h"

namespace wl {
namespace platform {
namespace {

std::error_code last_error() { return std::error_code(errno, std::generic_category()); }

std::string folder_of(const std::string& path) {
    const std::string::size_type slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// Makes a rename in the folder durable too; best effort, as some file
// systems refuse to sync a folder.
void sync_folder(const std::string& folder) {
    const int handle = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (handle < 0) return;
    ::fsync(handle);
    ::close(handle);
}

}  // namespace

bool system_create_synced_file(const wide_string& path, const std::string& bytes, std::error_code& error) {
    error.clear();
    const std::string target = unicode::utf8_from_utf16(path);
    const int handle = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (handle < 0) {
        error = last_error();
        return false;
    }
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t step = ::write(handle, bytes.data() + written, bytes.size() - written);
        if (step < 0) {
            if (errno == EINTR) continue;
            error = last_error();
            break;
        }
        if (step == 0) {
            error = std::make_error_code(std::errc::io_error);
            break;
        }
        written += static_cast<std::size_t>(step);
    }
    if (!error && ::fsync(handle) != 0) error = last_error();
    if (::close(handle) != 0 && !error) error = last_error();
    if (error) {
        ::unlink(target.c_str());
        return false;
    }
    return true;
}

bool system_rename_without_replacing(const wide_string& from, const wide_string& to, std::error_code& error) {
    error.clear();
    const std::string source = unicode::utf8_from_utf16(from);
    const std::string target = unicode::utf8_from_utf16(to);
    if (::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
        sync_folder(folder_of(target));
        return true;
    }
    if (errno != EINVAL && errno != ENOSYS) {
        error = last_error();
        return false;
    }
    // A file system without the no-replace rename: a hard link also fails
    // when the target exists, and then the old name goes.
    if (::link(source.c_str(), target.c_str()) != 0) {
        error = last_error();
        return false;
    }
    ::unlink(source.c_str());
    sync_folder(folder_of(target));
    return true;
}

bool system_replace_synced(const wide_string& from, const wide_string& to, std::error_code& error) {
    error.clear();
    const std::string source = unicode::utf8_from_utf16(from);
    const std::string target = unicode::utf8_from_utf16(to);
    if (::rename(source.c_str(), target.c_str()) != 0) {
        error = last_error();
        return false;
    }
    sync_folder(folder_of(target));
    return true;
}

}  // namespace platform
}  // namespace wl
