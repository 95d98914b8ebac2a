#include <windows.h>

#include <vector>

#include "platform/time_zone.h"

namespace wl {
namespace platform {

wide_string system_time_zone_key_name() {
    // Key names are at most 127 characters, but padded values exist: the
    // value's real size is asked first, so a long one is read whole rather
    // than failing. RegGetValueW with RRF_RT_REG_SZ refuses other value
    // types and always gives a terminated text.
    const wchar_t* key = L"SYSTEM\\CurrentControlSet\\Control\\TimeZoneInformation";
    const wchar_t* name = L"TimeZoneKeyName";
    DWORD size = 0;
    LSTATUS status = RegGetValueW(HKEY_LOCAL_MACHINE, key, name, RRF_RT_REG_SZ, nullptr, nullptr, &size);
    for (int attempt = 0; attempt < 3 && status == ERROR_SUCCESS; ++attempt) {
        if (size > 65536) return wide_string();
        std::vector<wchar_t> buffer(size / sizeof(wchar_t) + 1, L'\0');
        DWORD got = static_cast<DWORD>(buffer.size() * sizeof(wchar_t));
        status = RegGetValueW(HKEY_LOCAL_MACHINE, key, name, RRF_RT_REG_SZ, nullptr, buffer.data(), &got);
        if (status == ERROR_MORE_DATA) {  // the value grew in between
            size = got;
            status = ERROR_SUCCESS;
            continue;
        }
        if (status != ERROR_SUCCESS) break;
        buffer.back() = L'\0';
        return wide_string(reinterpret_cast<const wide_char*>(buffer.data()));
    }
    return wide_string();
}

}  // namespace platform
}  // namespace wl
