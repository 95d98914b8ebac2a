#pragma once
// How this copy of the client was installed: for the current user or for
// all users. The installer leaves an uninstall record in the registry whose
// "Inno Setup: App Path" value names the installation folder; the copy that
// runs from that folder was installed that way.

#include "platform/registry.h"
#include "platform/wide_text.h"

namespace wl {
namespace windows_system {

enum install_scope { install_scope_per_user = 0, install_scope_per_machine = 1, install_scope_undetermined = 2 };

// The installer's application id, and the uninstall record it writes.
extern const wide_char installer_app_id[];
wide_string installer_uninstall_key();

// The installation folder named by the uninstall record in the hive and
// view: empty when the key cannot be opened; "?" when the value is missing,
// not a plain text, or empty once trailing "\" and "/" are removed.
wide_string read_installer_app_path(platform::registry_hive hive, platform::registry_view view);

// The install scope of the running copy: the first record (local machine in
// the 32-bit view, then the 64-bit view, then the current user) that names
// the program's own folder decides; 2 when records exist but none names it;
// 0 when there is no record at all.
install_scope detect_install_scope();

}  // namespace windows_system
}  // namespace wl
