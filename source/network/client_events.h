#pragma once
// Usage events of the client's own user interface (which menu item was
// chosen, what a click on the tray icon does), queued where they happen and
// sent to the service by the next push pass. The queue lives for the run
// only and holds at most max_queued_events; a full queue drops its oldest.

#include <cstddef>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "WLCore/wl_time.h"

namespace wl {

// One queued event.
struct client_event {
    std::string data_key;     // the settings' data key when it was recorded
    std::string name;         // the event's description, e.g. "menu_selected"
    double start_time = 0;    // when it was recorded (event_time_seconds)
    nlohmann::json details;   // the caller's keys
};

// Seconds since 1970 with microsecond resolution, the form the service is
// sent event times in.
double event_time_seconds(time_point t);

namespace client_events {

constexpr std::size_t max_queued_events = 50;

// Queues the event with the data key held now; an event recorded while no
// data key is held is dropped. Makes no web call.
void record(const std::string& name, nlohmann::json details);

// Takes every queued event and uploads each once, oldest first; a failed
// upload is logged and the event is gone. Never throws a standard exception
// of an upload. Events recorded meanwhile wait for the next call.
void send_pending();

#if defined(WENDLOW_TEST_SEAMS)
namespace tests {
// Empties the queue without sending.
void discard_pending();
}  // namespace tests
#endif

}  // namespace client_events
}  // namespace wl
