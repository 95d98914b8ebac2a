#pragma once
// Per-user protection of small secrets (credentials) before they are written
// to a file. Values are bytes held in std::string; the protected form is
// bytes too (the caller turns it into text).
//
// Windows: the system's per-user data protection (CryptProtectData for the
// current user, never with UI). Only the same user on the same computer can
// turn a value back. The key folder is not used.
//
// Linux: AES-256-GCM with a random 32-byte key kept in the file
// data_protection_key_file_name in the key folder, mode 0600. A protected
// value is a random 12-byte nonce, the ciphertext and the 16-byte tag. This
// keeps values unreadable in a file copied off the machine without the key
// file, and makes any change to them detectable. It does NOT protect them
// from other processes of the same user (or root), which can read the key
// file: Linux has no per-user store that would.
//
// Wine note: wine's CryptProtectData does not tie values to the prefix or
// the user, so the Windows form gives nothing of that kind under wine.
//
// Neither a value nor the key ever appears in an exception message.
//
// Tests install a fake service (tests/support/fakes/fake_data_protection.h),
// e.g. to make protecting fail.

#include <optional>
#include <stdexcept>
#include <string>

#include "platform/service_slot.h"

namespace wl {
namespace platform {

// Name of the Linux form's key file inside the key folder.
extern const char* const data_protection_key_file_name;

// A value could not be protected (no key could be read or made, or the
// system refused). The message names the step and the system's error only.
class data_protection_error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The protection itself, for a given key folder (see data_protection).
class data_protection_service {
public:
    virtual ~data_protection_service() = default;
    virtual std::string protect(const std::string& key_folder, const std::string& plain) = 0;
    virtual std::optional<std::string> unprotect(const std::string& key_folder,
                                                 const std::string& protected_value) noexcept = 0;
};

inline data_protection_service& current_data_protection() { return service_slot<data_protection_service>::current(); }

// The system's own protection (one implementation per platform).
std::string system_protect(const std::string& key_folder, const std::string& plain);
std::optional<std::string> system_unprotect(const std::string& key_folder,
                                            const std::string& protected_value) noexcept;

// The protection for one key folder, through the current service.
class data_protection {
public:
    // key_folder (UTF-8): where the Linux form keeps its key; created with
    // mode 0700 when missing, the key file on first protect. No file is
    // touched before then.
    explicit data_protection(std::string key_folder);

    // The protected form of `plain`; a new random form on every call, never
    // equal to the input. Throws data_protection_error.
    std::string protect(const std::string& plain) const { return current_data_protection().protect(key_folder_, plain); }

    // The value back, or nothing when `protected_value` is not an intact value
    // protected for this user (and key folder): tampered, truncated, garbage,
    // another key, no key. Never throws, never creates a key.
    std::optional<std::string> unprotect(const std::string& protected_value) const noexcept {
        return current_data_protection().unprotect(key_folder_, protected_value);
    }

    const std::string& key_folder() const { return key_folder_; }

private:
    std::string key_folder_;
};

}  // namespace platform
}  // namespace wl
