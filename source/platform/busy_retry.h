#pragma once
// Another program (an antivirus, an indexer, a backup tool) may hold a file
// open for a moment just when the client renames or removes it. Such a
// failure is tried again a few times over a short, bounded period before it
// counts. The waits go through the program's clock, so a test under a fake
// clock decides when the next try comes.

#include <chrono>
#include <system_error>

#include "platform/wait.h"

namespace wl {
namespace platform {

// Waits between tries: 50, 100, 200 and 400 ms, under a second in all.
constexpr int busy_retry_tries = 5;
inline std::chrono::milliseconds busy_retry_wait(int try_number) { return std::chrono::milliseconds(50 << try_number); }

// Runs attempt() (true on success, else it sets error) until it succeeds,
// fails for a reason that `busy` does not accept, or has been tried
// busy_retry_tries times.
template <class Attempt, class Busy>
bool retry_while_busy(Attempt attempt, Busy busy, std::error_code& error) {
    for (int try_number = 0;; ++try_number) {
        if (attempt()) return true;
        if (try_number + 1 >= busy_retry_tries || !busy(error)) return false;
        wait_signal pause;
        pause.wait_for(busy_retry_wait(try_number));
    }
}

}  // namespace platform
}  // namespace wl
