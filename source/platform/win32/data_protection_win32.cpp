// Windows form: the system's per-user data protection.

#include "platform/data_protection.h"

#include <windows.h>
#include <wincrypt.h>

#include <cstddef>
#include <string>

namespace wl {
namespace platform {

namespace {

// The blob the system hands back, released however the copy ends.
class system_blob {
public:
    system_blob() = default;
    system_blob(const system_blob&) = delete;
    system_blob& operator=(const system_blob&) = delete;
    ~system_blob() {
        if (blob.pbData == nullptr) return;
        if (wipe) SecureZeroMemory(blob.pbData, blob.cbData);
        LocalFree(blob.pbData);
    }

    DATA_BLOB blob{};
    bool wipe = false;
};

// The system refuses a null pointer even for no bytes.
DATA_BLOB input_blob(const std::string& bytes) {
    static BYTE none = 0;
    DATA_BLOB blob{};
    blob.cbData = static_cast<DWORD>(bytes.size());
    blob.pbData = bytes.empty() ? &none : reinterpret_cast<BYTE*>(const_cast<char*>(bytes.data()));
    return blob;
}

}  // namespace

std::string system_protect(const std::string& /*key_folder*/, const std::string& plain) {
    if (plain.size() > static_cast<std::size_t>(MAXDWORD)) throw data_protection_error("data protection: value too large");
    DATA_BLOB in = input_blob(plain);
    system_blob out;
    if (!CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out.blob)) {
        const DWORD error = GetLastError();
        throw data_protection_error("data protection: CryptProtectData failed, error " + std::to_string(error));
    }
    return std::string(reinterpret_cast<const char*>(out.blob.pbData), out.blob.cbData);
}

std::optional<std::string> system_unprotect(const std::string& /*key_folder*/,
                                            const std::string& protected_value) noexcept {
    try {
        if (protected_value.empty() || protected_value.size() > static_cast<std::size_t>(MAXDWORD)) return std::nullopt;
        DATA_BLOB in = input_blob(protected_value);
        system_blob out;
        out.wipe = true;
        if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out.blob)) {
            return std::nullopt;
        }
        return std::string(reinterpret_cast<const char*>(out.blob.pbData), out.blob.cbData);
    } catch (...) {
        return std::nullopt;
    }
}

}  // namespace platform
}  // namespace wl
