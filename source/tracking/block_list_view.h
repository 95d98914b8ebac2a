#pragma once
// What the window-title unblock rule needs of the focus manager: whether a
// focus session blocks at all, its block list, and the two ways to change
// it. Every operation takes the focus manager's lock for itself; none is
// held across calls.
//
// The process-wide view is reached through its service slot; the focus
// manager is the program's view, and a test installs its own for a scope
// with wl::tests::installed<Fake> (the fake names `using service =
// wl::block_list_view;`).

#include <string>
#include <vector>

#include "platform/service_slot.h"

namespace wl {

class block_list_view {
public:
    virtual ~block_list_view() = default;
    // A focus session is running in a state that blocks (state 1 or 2).
    virtual bool blocking_applies() = 0;
    // Whether the block list is empty (without copying it).
    virtual bool block_list_empty() = 0;
    // A copy of the block list (lower-case host names and application names).
    virtual std::vector<std::string> block_list() = 0;
    // Replaces the block list; the extended domain list is left as it is.
    virtual void set_block_list(const std::vector<std::string>& entries) = 0;
    // Empties the block list and the extended domain list, and clears the
    // application-blocking flag.
    virtual void clear_block_lists() = 0;
};

// The process-wide view: the installed one, else the program's own.
inline block_list_view& current_block_list_view() { return platform::service_slot<block_list_view>::current(); }

}  // namespace wl
