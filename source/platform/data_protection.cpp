#include "platform/data_protection.h"

#include <utility>

namespace wl {
namespace platform {

namespace {

class system_data_protection : public data_protection_service {
public:
    std::string protect(const std::string& key_folder, const std::string& plain) override {
        return system_protect(key_folder, plain);
    }
    std::optional<std::string> unprotect(const std::string& key_folder,
                                         const std::string& protected_value) noexcept override {
        return system_unprotect(key_folder, protected_value);
    }
};

}  // namespace

template <>
data_protection_service& service_slot<data_protection_service>::system() {
    static system_data_protection instance;
    return instance;
}

const char* const data_protection_key_file_name = "data_protection.key";

data_protection::data_protection(std::string key_folder) : key_folder_(std::move(key_folder)) {}

}  // namespace platform
}  // namespace wl
