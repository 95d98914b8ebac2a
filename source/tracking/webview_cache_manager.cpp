#include "tracking/webview_cache_manager.h"

#include <exception>
#include <mutex>
#include <string>
#include <system_error>
#include <typeinfo>
#include <vector>

#include "WLCore/config.h"
#include "WLCore/debug_log.h"
#include "WLCore/filesystem.h"
#include "WLCore/folders.h"
#include "WLCore/wl_utf8.h"
#include "network/api.h"
#include "network/network_exceptions.h"
#include "platform/files.h"
#include "platform/new_files.h"
#include "tracking/assistant_resources.h"
#include "ui_core/ui.h"

namespace wl {
namespace {

const char* const page_file_name = "/wlx.html";
const char* const font_file_name = "/fa-solid-900.woff2";

// The temporary file of a refresh has one fixed name.
std::mutex& refresh_mutex() {
    static std::mutex mutex;
    return mutex;
}

// Writes a built-in file where nothing is yet. It is written whole under a
// temporary name and then renamed, so a cut-off write never leaves a file
// that would later count as present.
void write_when_missing(const std::string& path, const std::string& bytes) {
    if (filesystem::file_exists(path)) return;
    const wide_string target = to_wstr(path);
    const wide_string partial = to_wstr(path + ".new");
    std::error_code error;
    platform::create_synced_file(partial, bytes, error);
    if (error == std::errc::file_exists) {
        // Left by a write that was cut off: it is ours to replace.
        filesystem::remove_file(path + ".new");
        error.clear();
        platform::create_synced_file(partial, bytes, error);
    }
    if (error) return;
    if (!platform::rename_without_replacing(partial, target, error)) filesystem::remove_file(path + ".new");
}

}  // namespace

bool WebviewCacheManager::refreshLocalAssistantCache(download_limit limit) {
    static const std::string tag = "[WebviewCacheManager::refreshLocalAssistantCache]";
    std::lock_guard<std::mutex> one_at_a_time(refresh_mutex());
    try {
        const std::string target = assistant_cache_folder() + page_file_name;
        const std::string temporary = target + "_tmp";
        namespace API = WLCore::Network::API;
        API::cache_wlx_assistant_html(config::instance().get_data_key(), temporary,
                                      limit == download_limit::ordinary_call ? API::download_time::ordinary_call
                                                                            : API::download_time::long_transfer);
        std::vector<char> page;
        load_raw_contents(temporary, page);
        if (page.empty()) {
            // An empty reply is no page: the one in place stays.
            debug_log::write(tag + " the downloaded page is empty; keeping the cached page", log_mask::error);
            filesystem::remove_file(temporary);
            return false;
        }
        // Renamed over the old page in one step, so that a failed rename
        // leaves the old page rather than none.
        filesystem::rename_file(temporary, target);
        ui_event reload;
        reload.kind = UI_EVENT_REFRESH_ASSISTANT;
        ui::instance().queue_event(reload);
        debug_log::write(tag + " successfully cached wlx webview", log_mask::user_interface | log_mask::network);
        return true;
    } catch (const WLCore::Network::Exception&) {
        debug_log::write(tag + " Caught WLCore::Network::Exception",
                         log_mask::service | log_mask::network | log_mask::error);
    } catch (const std::exception& error) {
        debug_log::write(tag + " Caught " + typeid(error).name() + ": " + error.what(), log_mask::error);
    } catch (...) {
        debug_log::write(tag + " Caught unknown exception", log_mask::service | log_mask::network | log_mask::error);
    }
    return false;
}

void WebviewCacheManager::installBundledIfMissing() {
    try {
        write_when_missing(assistant_cache_folder() + page_file_name, resources::builtin_assistant_page());
        write_when_missing(assistant_assets_folder() + font_file_name, resources::builtin_assistant_font());
    } catch (const std::exception& error) {
        // Not reported to the caller: the Assistant window shows what it finds.
        debug_log::write(std::string("[WebviewCacheManager::installBundledIfMissing] ") + error.what(),
                         log_mask::error);
    }
}

void WebviewCacheManager::resetAssistantCacheToBundled() {
    debug_log::write(
        "[WebviewCacheManager::resetAssistantCacheToBundled] replacing the cached assistant page with the bundled one",
        log_mask::user_interface);
    try {
        filesystem::remove_file(assistant_cache_folder() + page_file_name);
    } catch (const std::exception& error) {
        debug_log::write(std::string("[WebviewCacheManager::resetAssistantCacheToBundled] ") + error.what(),
                         log_mask::error);
    }
    installBundledIfMissing();
}

}  // namespace wl
