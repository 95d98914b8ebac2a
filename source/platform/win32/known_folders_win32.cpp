#include <windows.h>
#include <initguid.h>
#include <knownfolders.h>
#include <shlobj.h>

#include "platform/known_folders.h"

namespace wl {
namespace platform {

wide_string system_local_application_data_folder() {
    PWSTR folder = nullptr;
    wide_string out;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &folder)) && folder) {
        out = reinterpret_cast<const wide_char*>(folder);
    }
    CoTaskMemFree(folder);  // also when the call failed
    return out;
}

}  // namespace platform
}  // namespace wl
