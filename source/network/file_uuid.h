#pragma once
// The upload id of an activity file.

#include <string>

namespace wl {

// The file's name without its folder ("/" or "\" separated) and without the
// extension ".wlc" or ".wlg"; any other extension is kept. For an activity
// file it is the version-4 UUID of its name.
std::string file_uuid_from_path(const std::string& path);

}  // namespace wl
