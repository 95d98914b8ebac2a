#pragma once
// The calling thread's last system error as text, for log lines: on Windows
// GetLastError's message from the system's message table in the user's
// default language (FormatMessageW with flags 0x1300 and language 0x0400),
// in UTF-8 without trailing line breaks and blanks; on Linux strerror of
// errno. Empty when the code is 0.

#include <cstdint>
#include <string>

namespace wl {
namespace platform {

// The code itself (GetLastError; errno).
std::uint32_t last_error_code();
// The text of a given code.
std::string error_code_text(std::uint32_t code);

}  // namespace platform

// The calling thread's last error as text (the name the shell's log lines use).
std::string GetLastErrorAsString();

}  // namespace wl
