#include <windows.h>

#include "platform/busy_retry.h"
#include "platform/files.h"
#include "platform/new_files.h"

namespace wl {
namespace platform {
namespace {

const wchar_t* native(const wide_string& text) { return reinterpret_cast<const wchar_t*>(text.c_str()); }

std::error_code error_of(DWORD code) {
    if (code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS) return std::make_error_code(std::errc::file_exists);
    return std::error_code(static_cast<int>(code), std::system_category());
}

}  // namespace

bool system_create_synced_file(const wide_string& path, const std::string& bytes, std::error_code& error) {
    error.clear();
    HANDLE file = CreateFileW(native(path), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        error = error_of(GetLastError());
        return false;
    }
    std::size_t written = 0;
    while (written < bytes.size()) {
        const std::size_t rest = bytes.size() - written;
        const DWORD chunk = rest > 0x40000000 ? 0x40000000 : static_cast<DWORD>(rest);
        DWORD step = 0;
        if (!WriteFile(file, bytes.data() + written, chunk, &step, nullptr)) {
            error = error_of(GetLastError());
            break;
        }
        if (step == 0) {
            error = std::make_error_code(std::errc::io_error);
            break;
        }
        written += step;
    }
    if (!error && !FlushFileBuffers(file)) error = error_of(GetLastError());
    if (!CloseHandle(file) && !error) error = error_of(GetLastError());
    if (error) {
        DeleteFileW(native(path));
        return false;
    }
    return true;
}

bool system_rename_without_replacing(const wide_string& from, const wide_string& to, std::error_code& error) {
    error.clear();
    // Without MOVEFILE_REPLACE_EXISTING the move fails when the target exists.
    return retry_while_busy(
        [&] {
            if (MoveFileExW(native(from), native(to), MOVEFILE_WRITE_THROUGH)) return true;
            error = error_of(GetLastError());
            return false;
        },
        held_by_another_program, error);
}

bool system_replace_synced(const wide_string& from, const wide_string& to, std::error_code& error) {
    error.clear();
    // Write-through: the call returns once the move is on the disk.
    return retry_while_busy(
        [&] {
            if (MoveFileExW(native(from), native(to), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return true;
            error = error_of(GetLastError());
            return false;
        },
        held_by_another_program, error);
}

}  // namespace platform
}  // namespace wl
