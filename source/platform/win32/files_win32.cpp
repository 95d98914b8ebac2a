#include <windows.h>

#include "platform/busy_retry.h"
#include "platform/files.h"

namespace wl {
namespace platform {
namespace {

// Windows file times count 100-ns ticks since 1601-01-01 UTC.
constexpr std::int64_t ticks_1601_to_1970 = 116444736000000000LL;

const wchar_t* native(const wide_string& text) { return reinterpret_cast<const wchar_t*>(text.c_str()); }

std::error_code last_error() { return std::error_code(static_cast<int>(GetLastError()), std::system_category()); }

}  // namespace

bool held_by_another_program(const std::error_code& error) {
    if (error.category() != std::system_category()) return false;
    const int code = error.value();
    return code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION || code == ERROR_ACCESS_DENIED;
}

namespace {

}  // namespace

std::filesystem::path system_path(const wide_string& path) { return std::filesystem::path(native(path)); }

wide_string wide_path(const std::filesystem::path& path) {
    const std::wstring& text = path.native();
    return wide_string(reinterpret_cast<const wide_char*>(text.data()), text.size());
}

bool move_file(const wide_string& from, const wide_string& to, std::error_code& error) {
    error.clear();
    return retry_while_busy(
        [&] {
            if (MoveFileExW(native(from), native(to), MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED)) return true;
            error = last_error();
            return false;
        },
        held_by_another_program, error);
}

bool remove_file(const wide_string& path, std::error_code& error) {
    error.clear();
    return retry_while_busy(
        [&] {
            const DWORD attributes = GetFileAttributesW(native(path));
            if (attributes == INVALID_FILE_ATTRIBUTES) {
                const DWORD code = GetLastError();
                if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) return true;
                error = std::error_code(static_cast<int>(code), std::system_category());
                return false;
            }
            const BOOL removed = (attributes & FILE_ATTRIBUTE_DIRECTORY) ? RemoveDirectoryW(native(path))
                                                                          : DeleteFileW(native(path));
            if (removed) return true;
            error = last_error();
            return false;
        },
        held_by_another_program, error);
}

bool last_write_ticks(const wide_string& path, std::int64_t& ticks, std::error_code& error) {
    error.clear();
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(native(path), GetFileExInfoStandard, &data)) {
        error = last_error();
        return false;
    }
    ULARGE_INTEGER value;
    value.LowPart = data.ftLastWriteTime.dwLowDateTime;
    value.HighPart = data.ftLastWriteTime.dwHighDateTime;
    ticks = static_cast<std::int64_t>(value.QuadPart) - ticks_1601_to_1970;
    return true;
}

bool set_last_write_ticks(const wide_string& path, std::int64_t ticks, std::error_code& error) {
    error.clear();
    // Folders open only with backup semantics; attribute rights are enough.
    HANDLE file = CreateFileW(native(path), FILE_WRITE_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        error = last_error();
        return false;
    }
    ULARGE_INTEGER value;
    value.QuadPart = static_cast<ULONGLONG>(ticks + ticks_1601_to_1970);
    FILETIME written;
    written.dwLowDateTime = value.LowPart;
    written.dwHighDateTime = value.HighPart;
    const BOOL done = SetFileTime(file, nullptr, nullptr, &written);
    if (!done) error = last_error();
    CloseHandle(file);
    return done != FALSE;
}

}  // namespace platform
}  // namespace wl
