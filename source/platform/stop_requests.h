#pragma once
// The system's requests to end the program: SIGINT and SIGTERM on Linux;
// Ctrl+C, Ctrl+Break, closing the console, signing out and shutting down on
// Windows. The program entry listens before any other thread exists and
// looks for a request from its main loop; the stop then runs on the main
// thread in its usual order.

#include <functional>
#include <string>

#include "platform/service_slot.h"

namespace wl {
namespace platform {

class stop_request_service {
public:
    virtual ~stop_request_service() = default;
    // Starts taking the requests instead of the system's default (ending the
    // process at once). On Linux it must run before any other thread starts.
    virtual void listen() = 0;
    // True once a request came (and from then on); never blocks.
    virtual bool requested() = 0;
    // What asked ("SIGTERM", "console close", ...); empty before a request.
    virtual std::string reason() = 0;
    // The stop has finished. Windows gives a closing console only a few
    // seconds; its handler holds the close until this call.
    virtual void stopped() = 0;
    // Calls `wake` from whichever thread notices a request, as soon as it
    // comes (at once when one came before), so that a loop asleep until its
    // next piece of work need not look for requests on a timer. One wake at
    // a time: a new one replaces it, an empty one removes it; once this
    // returns, the one before is no longer being called. `wake` must not
    // block or call this service. On Linux a thread of the service's own waits for the signals
    // from the first call on, once listen() has run.
    virtual void wake_on_request(std::function<void()> wake) = 0;
};

inline stop_request_service& current_stop_requests() { return service_slot<stop_request_service>::current(); }

}  // namespace platform
}  // namespace wl
