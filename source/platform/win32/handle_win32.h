#pragma once
// A system handle closed at the end of its scope, for the Windows back ends.

#include <windows.h>

namespace wl {
namespace platform {
namespace win32 {

class handle_closer {
public:
    explicit handle_closer(HANDLE handle) : handle_(handle) {}
    ~handle_closer() {
        if (handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
    }
    handle_closer(const handle_closer&) = delete;
    handle_closer& operator=(const handle_closer&) = delete;
    HANDLE get() const { return handle_; }

private:
    HANDLE handle_;
};

}  // namespace win32
}  // namespace platform
}  // namespace wl
