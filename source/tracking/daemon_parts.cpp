// The program's own parts of the daemon: the scanner and the pusher over
// the shared pending rows, the puller's operations, the extension server.
#include <memory>

#include "WLCore/config.h"
#include "tracking/activities_manager.h"
#include "tracking/daemon.h"
#include "tracking/extension_server.h"
#include "tracking/pusher.h"
#include "tracking/scanner.h"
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

class scanner_work : public scan_work {
public:
    explicit scanner_work(std::shared_ptr<activities_manager> activities) : scanner_(std::move(activities)) {
        // The block page of a blocked application opens in the user's browser.
        scanner_.set_url_opener([](const std::string& address) { ui::instance().ux_open_url(address); });
    }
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
    made.start_extension_server = [] { return wl::start_extension_server(); };
    made.stop_extension_server = [] { wl::stop_extension_server(); };
    // The puller plugs in here; until then the pulling thread runs its loop
    // with operations that do nothing (it still checks the sign-in every
    // cycle).
    return made;
}

}  // namespace wl
