#pragma once
// Libraries that are not among the system's known DLLs are loaded from the
// system folder only (never from the program's folder or the current one),
// once, and kept. Their functions are looked up by name.
#include <windows.h>

namespace wl {
namespace platform {
namespace win32 {

// The library from the system folder; null when it is not there.
HMODULE system_library(const wchar_t* name);

template <class Function>
Function system_function(const wchar_t* library, const char* name) {
    HMODULE module = system_library(library);
    if (!module) return nullptr;
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

}  // namespace win32
}  // namespace platform
}  // namespace wl
