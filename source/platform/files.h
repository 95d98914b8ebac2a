#pragma once
// File access by UTF-16 path, for the operations the standard library cannot
// do the same way on every system (moves across volumes, file times), and the
// bridge between our UTF-16 paths and the standard library's path type.

#include <cstdint>
#include <filesystem>
#include <system_error>

#include "platform/wide_text.h"

namespace wl {
namespace platform {

// The standard library's path for a UTF-16 path: the same units on Windows,
// their UTF-8 form on Linux.
std::filesystem::path system_path(const wide_string& path);

// The UTF-16 form of a path the standard library gives. Bytes of a Linux
// file name that are no UTF-8 become U+FFFD.
wide_string wide_path(const std::filesystem::path& path);

// Renames or moves a file. An existing target is replaced; a move to another
// volume copies the file (keeping its write time) and deletes the original.
// A file held by another program for a moment is tried again. False with
// the system's error on failure.
bool move_file(const wide_string& from, const wide_string& to, std::error_code& error);

// Deletes a file or an empty folder; a path where nothing is counts as done.
// False with the system's error on failure.
bool remove_file(const wide_string& path, std::error_code& error);

// Whether a failure means that another program holds the file for now (on
// Windows: a sharing or lock violation, or access denied while it is open
// for deletion). Renames, moves and removals try again a few times over
// less than a second when it does (busy_retry.h).
bool held_by_another_program(const std::error_code& error);

// The file's last write time in wall ticks (100 ns since 1970-01-01 UTC).
bool last_write_ticks(const wide_string& path, std::int64_t& ticks, std::error_code& error);

// Sets the file's last write time (wall ticks); the access time is left alone.
bool set_last_write_ticks(const wide_string& path, std::int64_t ticks, std::error_code& error);

}  // namespace platform
}  // namespace wl
