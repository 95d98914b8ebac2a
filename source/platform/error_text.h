#pragma once
// The system's own description of an error, in UTF-8 whatever the system's
// language and code page (the standard library gives Windows texts in the
// local code page).

#include <string>
#include <system_error>

namespace wl {
namespace platform {

std::string system_error_text(const std::error_code& error);

}  // namespace platform
}  // namespace wl
