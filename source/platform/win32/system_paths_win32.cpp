#include <windows.h>

#include <string>

#include "platform/system_paths.h"

namespace wl {
namespace platform {
namespace {

constexpr DWORD usual_capacity = MAX_PATH;  // 260 units
constexpr DWORD longest_path = 32768;       // the system's own limit

}  // namespace

wide_string system_temp_folder() {
    // A folder longer than the buffer is not written at all; ask again with
    // the length the system reports rather than use an unfilled buffer.
    DWORD capacity = usual_capacity;
    for (int attempt = 0; attempt < 3; ++attempt) {
        std::wstring buffer(capacity, L'\0');
        const DWORD length = GetTempPathW(capacity, &buffer[0]);
        if (length == 0) return wide_string();
        if (length < capacity) {
            return wide_string(reinterpret_cast<const wide_char*>(buffer.data()), length);
        }
        if (length > longest_path) return wide_string();
        capacity = length + 1;
    }
    return wide_string();
}

wide_string system_executable_path() {
    // A cut path would name the wrong folder: try once more with the longest.
    for (DWORD capacity : {usual_capacity, longest_path}) {
        std::wstring buffer(capacity, L'\0');
        const DWORD length = GetModuleFileNameW(nullptr, &buffer[0], capacity);
        if (length == 0) return wide_string();
        if (length < capacity) {
            return wide_string(reinterpret_cast<const wide_char*>(buffer.data()), length);
        }
    }
    return wide_string();
}

}  // namespace platform
}  // namespace wl
