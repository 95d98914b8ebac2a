#include "platform/data_protection.h"

#include <utility>

namespace wl {
namespace platform {

const char* const data_protection_key_file_name = "data_protection.key";

data_protection::data_protection(std::string key_folder) : key_folder_(std::move(key_folder)) {}

}  // namespace platform
}  // namespace wl
