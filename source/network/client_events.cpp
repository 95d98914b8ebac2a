#include "network/client_events.h"

#include <deque>
#include <exception>
#include <mutex>
#include <utility>

#include "WLCore/config.h"
#include "WLCore/debug_log.h"
#include "network/api.h"
#include "network/network_exceptions.h"

namespace wl {
namespace {

struct event_queue {
    std::mutex lock;
    std::deque<client_event> events;
};

event_queue& queue() {
    static event_queue instance;
    return instance;
}

// Compact, and never throwing for text that is not UTF-8: this only feeds
// the log line.
std::string compact(const nlohmann::json& value) {
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

double event_time_seconds(time_point t) { return static_cast<double>(t / 10) / 1000000.0; }

namespace client_events {

void record(const std::string& name, nlohmann::json details) {
    const std::string data_key = config::instance().get_data_key();
    if (data_key.empty()) {
        debug_log::write("[client_events::record] Not signed in, so not recording " + name, log_mask::network);
        return;
    }
    debug_log::write("[client_events::record] " + name + " " + compact(details), log_mask::network);

    client_event event;
    event.data_key = data_key;
    event.name = name;
    event.start_time = event_time_seconds(current_time());
    event.details = std::move(details);

    event_queue& pending = queue();
    std::lock_guard<std::mutex> guard(pending.lock);
    while (pending.events.size() >= max_queued_events) pending.events.pop_front();
    pending.events.push_back(std::move(event));
}

void send_pending() {
    std::deque<client_event> taken;
    {
        event_queue& pending = queue();
        std::lock_guard<std::mutex> guard(pending.lock);
        taken.swap(pending.events);
    }
    for (const client_event& event : taken) {
        try {
            WLCore::Network::API::upload_client_event(event.data_key, event.name, event.start_time, event.details);
            debug_log::write("[client_events::send_pending] Sent " + event.name, log_mask::network);
        } catch (const WLCore::Network::Exception& error) {
            debug_log::write("[client_events::send_pending] Dropped " + event.name + ": " + error.message, log_mask::network | log_mask::error);
        } catch (const std::exception& error) {
            debug_log::write("[client_events::send_pending] Dropped " + event.name + ": " + error.what(), log_mask::network | log_mask::error);
        }
    }
}

#if defined(WENDLOW_TEST_SEAMS)
namespace tests {
void discard_pending() {
    event_queue& pending = queue();
    std::lock_guard<std::mutex> guard(pending.lock);
    pending.events.clear();
}
}  // namespace tests
#endif

}  // namespace client_events
}  // namespace wl
