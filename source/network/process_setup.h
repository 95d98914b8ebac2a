#pragma once
// libcurl's process-wide set-up and clean-up (all its features), made by
// the daemon at its creation and its end. Calls pair up: the clean-up of
// the last set-up releases libcurl's global state.

namespace wl {
namespace network {

void initialise_for_process();
void clean_up_for_process();

}  // namespace network
}  // namespace wl
