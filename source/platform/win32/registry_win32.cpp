#include <windows.h>

#include <vector>

#include "platform/registry.h"

namespace wl {
namespace platform {
namespace {

class win32_registry : public registry_service {
public:
    registry_text read_text(registry_hive hive, registry_view view, const wide_string& key, const wide_string& name,
                            std::size_t buffer_bytes) override {
        registry_text answer;
        REGSAM access = KEY_QUERY_VALUE;
        if (view == registry_view::view_32) access |= KEY_WOW64_32KEY;
        if (view == registry_view::view_64) access |= KEY_WOW64_64KEY;
        HKEY root = hive == registry_hive::local_machine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
        HKEY opened = nullptr;
        if (RegOpenKeyExW(root, reinterpret_cast<const wchar_t*>(key.c_str()), 0, access, &opened) != ERROR_SUCCESS) {
            return answer;
        }
        answer.result = registry_text::outcome::not_text;
        std::vector<BYTE> buffer(buffer_bytes + sizeof(wchar_t), 0);
        DWORD size = static_cast<DWORD>(buffer_bytes);
        DWORD type = 0;
        const LSTATUS status = RegQueryValueExW(opened, reinterpret_cast<const wchar_t*>(name.c_str()), nullptr,
                                                &type, buffer.data(), &size);
        RegCloseKey(opened);
        if (status != ERROR_SUCCESS || type != REG_SZ) return answer;
        // The stored text need not end in a terminator: take what was read,
        // up to the first one.
        const wchar_t* text = reinterpret_cast<const wchar_t*>(buffer.data());
        std::size_t units = size / sizeof(wchar_t);
        std::size_t length = 0;
        while (length < units && text[length] != L'\0') ++length;
        answer.value.assign(reinterpret_cast<const wide_char*>(text), length);
        answer.result = registry_text::outcome::text;
        return answer;
    }
};

}  // namespace

template <>
registry_service& service_slot<registry_service>::system() {
    static win32_registry instance;
    return instance;
}

}  // namespace platform
}  // namespace wl
