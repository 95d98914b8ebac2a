#include "desktop/ui/desktop_ui.h"

#include <stdexcept>
#include <utility>

#include "WLCore/debug_log.h"
#include "platform/clock.h"
#include "desktop/ui/assistant_bridge.h"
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

bool desktop_ui::is_sign_in_confirmed() {
    if (_config.is_sign_in_confirmed()) return true;
    // Nothing to confirm and nothing to sign in with: no check at all.
    if (_config.get_account_key().empty() && _config.get_enterprise_team_key().empty()) return false;
    const auto now = platform::current_clock().steady_now();
    if (sign_in_check_running_.load() ||
        (last_sign_in_check_ && now - *last_sign_in_check_ < std::chrono::minutes(1)))
        return false;
    last_sign_in_check_ = now;
    sign_in_check_running_.store(true);
    worker_.post([this] {
        struct done_guard {
            std::atomic<bool>& flag;
            ~done_guard() { flag.store(false); }
        } done{sign_in_check_running_};
        _config.is_activated();
    });
    return _config.is_sign_in_confirmed();
}

void desktop_ui::install_requested_update_in_background() {
    worker_.post([] { windows_system::get_update(); });
}

void desktop_ui::pull_and_queue_user_global_state() {
    if (!daemon_) {
        debug_log::write("[ui:pull_and_queue_user_global_state] no daemon yet; the pulling thread's start pulls it",
                         log_mask::user_interface);
        return;
    }
    daemon_->puller().pull_and_queue_user_global_state();
}

void desktop_ui::run_in_background(std::function<void()> job) { worker_.post(std::move(job)); }

bool desktop_ui::finish_background_work(std::chrono::milliseconds limit) {
    // The page's latest request to the service runs on a task of its own,
    // which reaches this object: it ends first (each wait has the limit).
    if (Wendlow::UI::Assistant::finish_requests(limit) && worker_.wait_idle(limit)) return true;
    debug_log::write("[ui:finish_background_work] background work still running; leaving it behind",
                     log_mask::error);
    return false;
}

}  // namespace wl
