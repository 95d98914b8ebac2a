// The program's own parts of the daemon: the scanner and the pusher over
// the shared pending rows, the puller's operations, the Assistant page
// cache's start-up step and the extension server.
#include <memory>

#include "WLCore/config.h"
#include "tracking/activities_manager.h"
#include "tracking/daemon.h"
#include "tracking/extension_server.h"
#include "tracking/puller.h"
#include "tracking/pusher.h"
#include "tracking/scanner.h"
#include "tracking/webview_cache_manager.h"
#include "ui_core/ui.h"

namespace wl {
namespace {

class pusher_work : public push_work {
public:
    pusher_work(std::shared_ptr<activities_manager> activities, config& settings) : pusher_(std::move(activities), settings) {}
    void shove() override { pusher_.shove(); }

private:
    pusher pusher_;
};

class puller_work : public pull_work {
public:
    explicit puller_work(config& settings) : puller_(settings) {}
    void update_idle_activity_list() override { puller_.update_idle_activity_list(); }
    void pull_and_queue_user_global_state() override { puller_.pull_and_queue_user_global_state(); }
    void pull_cycle() override { puller_.pull_cycle(cycle_); }

private:
    puller puller_;
    puller::cycle_state cycle_;
};

// Signed in: the built-in files where none are cached, then the current
// page from the service, within an ordinary call's limit: tracking starts
// after it, whatever the service does. Otherwise the built-in page, and the
// UI refreshes the Assistant.
void prepare_page_cache(config& settings) {
    if (settings.is_authenticated()) {
        WebviewCacheManager::installBundledIfMissing();
        WebviewCacheManager::refreshLocalAssistantCache(WebviewCacheManager::download_limit::ordinary_call);
        return;
    }
    WebviewCacheManager::resetAssistantCacheToBundled();
    ui_event refresh;
    refresh.kind = UI_EVENT_REFRESH_ASSISTANT;
    ui::instance().queue_event(refresh);
}

class scanner_work : public scan_work {
public:
    explicit scanner_work(std::shared_ptr<activities_manager> activities) : scanner_(std::move(activities)) {}
    void scan() override { scanner_.scan(); }
    void complete_open_record() override { scanner_.complete_open_record(); }

private:
    scanner scanner_;
};

}  // namespace

daemon::parts daemon::make_parts(config& settings) {
    parts made;
    made.activities = std::make_shared<activities_manager>();
    made.scanner = std::make_unique<scanner_work>(made.activities);
    made.pusher = std::make_unique<pusher_work>(made.activities, settings);
    made.puller = std::make_unique<puller_work>(settings);
    made.prepare_page_cache = [&settings] { prepare_page_cache(settings); };
    made.start_extension_server = [] { return wl::start_extension_server(); };
    made.stop_extension_server = [] { wl::stop_extension_server(); };
    return made;
}

}  // namespace wl
