#include "platform/error_text.h"

namespace wl {
namespace platform {

// The C library's texts follow the locale, which is UTF-8 on the systems we run on.
std::string system_error_text(const std::error_code& error) { return error.message(); }

}  // namespace platform
}  // namespace wl
