#pragma once
// New files that readers never see half-written: a file created only when
// nothing is at its path, written and flushed to the storage device before
// it is closed, a rename that never replaces an existing file, and one that
// does and is made durable. Paths are UTF-16 like the other file services
// (files.h). Tests install a fake through the service's slot to see the
// calls.

#include <string>
#include <system_error>

#include "platform/service_slot.h"
#include "platform/wide_text.h"

namespace wl {
namespace platform {

class new_files_service {
public:
    virtual ~new_files_service() = default;
    // Creates the file holding bytes and flushes it to the device. When
    // anything exists at the path, fails with std::errc::file_exists and
    // leaves it alone. On any other failure the partly written file is
    // deleted again.
    virtual bool create_synced_file(const wide_string& path, const std::string& bytes, std::error_code& error) = 0;
    // Renames a file within its volume. When anything exists at the target,
    // fails with std::errc::file_exists and leaves both files alone.
    virtual bool rename_without_replacing(const wide_string& from, const wide_string& to, std::error_code& error) = 0;
    // Renames a file within its volume over whatever file is at the target,
    // and makes the rename itself durable (the folder is synced where the
    // system allows), so a power cut leaves the old file or the new one.
    virtual bool replace_synced(const wide_string& from, const wide_string& to, std::error_code& error) = 0;
};

// The service the program uses: the system's unless a test installed another.
inline new_files_service& current_new_files() { return service_slot<new_files_service>::current(); }

inline bool create_synced_file(const wide_string& path, const std::string& bytes, std::error_code& error) {
    return current_new_files().create_synced_file(path, bytes, error);
}
inline bool rename_without_replacing(const wide_string& from, const wide_string& to, std::error_code& error) {
    return current_new_files().rename_without_replacing(from, to, error);
}
inline bool replace_synced(const wide_string& from, const wide_string& to, std::error_code& error) {
    return current_new_files().replace_synced(from, to, error);
}

// The system's own operations (implemented per platform).
bool system_create_synced_file(const wide_string& path, const std::string& bytes, std::error_code& error);
bool system_rename_without_replacing(const wide_string& from, const wide_string& to, std::error_code& error);
bool system_replace_synced(const wide_string& from, const wide_string& to, std::error_code& error);

}  // namespace platform
}  // namespace wl
