#include <windows.h>

#include "platform/time_zone.h"

namespace wl {
namespace platform {

wide_string system_time_zone_key_name() {
    // Key names are at most 127 characters. RegGetValueW with RRF_RT_REG_SZ
    // refuses other value types and always gives a terminated text; a name
    // that does not fit fails rather than being cut.
    wchar_t buffer[128] = {};
    DWORD size = sizeof buffer;
    const LSTATUS status =
        RegGetValueW(HKEY_LOCAL_MACHINE, L"SYSTEM\\CurrentControlSet\\Control\\TimeZoneInformation",
                     L"TimeZoneKeyName", RRF_RT_REG_SZ, nullptr, buffer, &size);
    if (status != ERROR_SUCCESS) return wide_string();
    buffer[(sizeof buffer / sizeof buffer[0]) - 1] = L'\0';
    return wide_string(reinterpret_cast<const wide_char*>(buffer));
}

}  // namespace platform
}  // namespace wl
