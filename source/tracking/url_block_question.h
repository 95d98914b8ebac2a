#pragma once
// The blocking question that the websocket capture method asks about a
// fresh address: is it blocked by the running focus session, where does its
// block page live, and how long does the session still run. The focus
// session answers it; until one is installed in the slot nothing is blocked.

#include <cstdint>
#include <string>

#include "platform/service_slot.h"

namespace wl {

class url_block_question {
public:
    virtual ~url_block_question() = default;
    // True when url is blocked; redirect then holds the block page's address.
    virtual bool shouldBlockURL(const std::string& url, std::string& redirect) = 0;
    // Whole seconds until the session's end; 0 without an end.
    virtual std::int64_t secondsRemaining() = 0;
};

inline url_block_question& current_url_block_question() { return platform::service_slot<url_block_question>::current(); }

}  // namespace wl
