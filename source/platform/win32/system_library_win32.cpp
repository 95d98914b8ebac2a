#include "platform/win32/system_library_win32.h"

#include <map>
#include <mutex>
#include <string>

namespace wl {
namespace platform {
namespace win32 {

HMODULE system_library(const wchar_t* name) {
    static std::mutex mutex;
    static std::map<std::wstring, HMODULE> loaded;
    std::lock_guard<std::mutex> lock(mutex);
    const auto found = loaded.find(name);
    if (found != loaded.end()) return found->second;
    HMODULE module = LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    loaded[name] = module;
    return module;
}

}  // namespace win32
}  // namespace platform
}  // namespace wl
