#include "tracking/url_block_question.h"

namespace wl {

namespace {

// Before a focus session answers, no address is blocked.
class nothing_blocked : public url_block_question {
public:
    bool shouldBlockURL(const std::string&, std::string&) override { return false; }
    std::int64_t secondsRemaining() override { return 0; }
};

}  // namespace

template <>
url_block_question& platform::service_slot<url_block_question>::system() {
    static nothing_blocked instance;
    return instance;
}

}  // namespace wl
