#include "desktop/ui/desktop_ui.h"

#include <stdexcept>
#include <utility>

#include "WLCore/debug_log.h"
#include "tracking/daemon.h"
#include "tracking/update_installer.h"
#include "tracking/webview_cache_manager.h"

namespace wl {

desktop_ui::desktop_ui() = default;

desktop_ui::~desktop_ui() = default;

desktop_ui& desktop_ui::instance() {
    if (auto* logic = dynamic_cast<desktop_ui*>(&ui::instance())) return *logic;
    throw std::logic_error("desktop_ui::instance: the process's UI is not a desktop UI");
}

void desktop_ui::attach_daemon(std::shared_ptr<daemon> engine) { daemon_ = std::move(engine); }

void desktop_ui::refresh_page_cache_in_background(std::function<void(bool)> done) {
    worker_.post([done = std::move(done)] {
        const bool cached = WebviewCacheManager::refreshLocalAssistantCache();
        if (done) done(cached);
    });
}

void desktop_ui::install_update_in_background() {
    windows_system::installer_channel.store(0);
    worker_.post([] { windows_system::get_update(); });
}

void desktop_ui::run_in_background(std::function<void()> job) { worker_.post(std::move(job)); }

bool desktop_ui::finish_background_work(std::chrono::milliseconds limit) {
    if (worker_.wait_idle(limit)) return true;
    debug_log::write("[ui:finish_background_work] background work still running; leaving it behind",
                     log_mask::error);
    return false;
}

}  // namespace wl
