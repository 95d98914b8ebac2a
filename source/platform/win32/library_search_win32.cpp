// Libraries from the system folder only: the default search of every later
// load, and the hook through which the delay-loaded system libraries (those
// that are not KnownDLLs, see cmake/DelayImports.cmake) are loaded, which
// holds even for a load before the entry's first line (a static
// initialiser's).

#include <windows.h>
// After windows.h:
#include <delayimp.h>

#include "platform/library_search.h"

namespace {

FARPROC WINAPI load_from_system_folder(unsigned notification, PDelayLoadInfo information) {
    if (notification != dliNotePreLoadLibrary || information == nullptr || information->szDll == nullptr) {
        return nullptr;
    }
    HMODULE library = LoadLibraryExA(information->szDll, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (library == nullptr) {
        // The helper then tries the ordinary search itself: let that, too,
        // see the system folder only, so a missing system library fails
        // rather than coming from anywhere else.
        SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
    }
    return reinterpret_cast<FARPROC>(library);
}

}  // namespace

// The delay-load helper's notification hook (delayimp.h declares it with C
// linkage; the toolchain's default is none).
PfnDliHook __pfnDliNotifyHook2 = load_from_system_folder;

namespace wl {
namespace platform {

void load_libraries_from_system_folder_only() { SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32); }

}  // namespace platform
}  // namespace wl
