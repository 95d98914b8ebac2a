#include "WLCore/install_scope.h"

#include "WLCore/folders.h"
#include "WLCore/wl_utf8.h"
#include "platform/process.h"

namespace wl {
namespace windows_system {

const wide_char installer_app_id[] = u"{6C1E2F4A-93B7-4D5E-A8F0-2B7C9D1E3F45}";

wide_string installer_uninstall_key() {
    return wide_string(u"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\") + installer_app_id + u"_is1";
}

wide_string read_installer_app_path(platform::registry_hive hive, platform::registry_view view) {
    // 520 bytes: 260 UTF-16 units, the longest classic path.
    const platform::registry_text read =
        platform::current_registry().read_text(hive, view, installer_uninstall_key(), u"Inno Setup: App Path", 520);
    if (read.result == platform::registry_text::outcome::no_key) return wide_string();
    if (read.result != platform::registry_text::outcome::text) return u"?";
    wide_string path = read.value;
    while (!path.empty() && (path.back() == u'\\' || path.back() == u'/')) path.pop_back();
    return path.empty() ? wide_string(u"?") : path;
}

install_scope detect_install_scope() {
    using platform::registry_hive;
    using platform::registry_view;
    struct place {
        registry_hive hive;
        registry_view view;
        install_scope scope;
    };
    const place places[] = {
        {registry_hive::local_machine, registry_view::view_32, install_scope_per_machine},
        {registry_hive::local_machine, registry_view::view_64, install_scope_per_machine},
        {registry_hive::current_user, registry_view::default_view, install_scope_per_user},
    };
    const wide_string own_folder = to_wstr(program_folder());
    bool some_record = false;
    for (const place& each : places) {
        const wide_string folder = read_installer_app_path(each.hive, each.view);
        if (folder.empty()) continue;
        some_record = true;
        if (folder == u"?") continue;
        // By file identity, so that "C:\Program Files\Wendlow\" and a short
        // or differently cased form of it match.
        if (platform::current_process().same_folder(folder, own_folder)) return each.scope;
    }
    return some_record ? install_scope_undetermined : install_scope_per_user;
}

}  // namespace windows_system
}  // namespace wl
