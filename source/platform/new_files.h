#pragma once
// New files that readers never see half-written: a file created only when
// nothing is at its path, written and flushed to the storage device before
// it is closed, and a rename that never replaces an existing file. Paths are
// UTF-16 like the other file services (files.h).

#include <string>
#include <system_error>

#include "platform/wide_text.h"

namespace wl {
namespace platform {

// Creates the file holding bytes and flushes it to the device. When anything
// exists at the path, fails with std::errc::file_exists and leaves it alone.
// On any other failure the partly written file is deleted again.
bool create_synced_file(const wide_string& path, const std::string& bytes, std::error_code& error);

// Renames a file within its volume. When anything exists at the target,
// fails with std::errc::file_exists and leaves both files alone.
bool rename_without_replacing(const wide_string& from, const wide_string& to, std::error_code& error);

}  // namespace platform
}  // namespace wl
