// The program's own parts of the daemon: the pusher over the shared pending
// rows, the scanner, and the puller's operations.
#include <memory>

#include "WLCore/config.h"
#include "tracking/activities_manager.h"
#include "tracking/daemon.h"
#include "tracking/extension_server.h"
#include "tracking/pusher.h"

namespace wl {
namespace {

class pusher_work : public push_work {
public:
    pusher_work(std::shared_ptr<activities_manager> activities, config& settings) : pusher_(std::move(activities), settings) {}
    void shove() override { pusher_.shove(); }

private:
    pusher pusher_;
};

}  // namespace

daemon::parts daemon::make_parts(config& settings) {
    parts made;
    made.activities = std::make_shared<activities_manager>();
    made.pusher = std::make_unique<pusher_work>(made.activities, settings);
    made.start_extension_server = [] { return wl::start_extension_server(); };
    made.stop_extension_server = [] { wl::stop_extension_server(); };
    // The scanner and the puller plug in here; until then their threads run
    // their loops with passes that do nothing (the pulling loop still checks
    // the sign-in every cycle).
    return made;
}

}  // namespace wl
