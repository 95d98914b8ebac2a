#pragma once
// Random bytes for tests: the blocks a test queued, in order, then a count
// that goes on from call to call (0x00, 0x01, ...). It also keeps how many
// bytes each call asked for.
//
//     wl::tests::installed<wl::tests::fake_random> random;
//     random.queue({0x0a, 0x1b, ...});

#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

#include "platform/random.h"

namespace wl {
namespace tests {

class fake_random : public platform::random_service {
public:
    using service = platform::random_service;

    void fill(std::uint8_t* bytes, std::size_t count) override {
        std::lock_guard<std::mutex> guard(lock_);
        asked_.push_back(count);
        std::vector<std::uint8_t> block;
        if (!queued_.empty()) {
            block = std::move(queued_.front());
            queued_.pop_front();
        }
        for (std::size_t i = 0; i < count; ++i) bytes[i] = i < block.size() ? block[i] : next_++;
    }

    // Driver: the next call gives these bytes first.
    void queue(std::vector<std::uint8_t> bytes) {
        std::lock_guard<std::mutex> guard(lock_);
        queued_.push_back(std::move(bytes));
    }
    // Driver: how many bytes each call asked for, in order.
    std::vector<std::size_t> asked() {
        std::lock_guard<std::mutex> guard(lock_);
        return asked_;
    }

private:
    std::mutex lock_;
    std::deque<std::vector<std::uint8_t>> queued_;
    std::vector<std::size_t> asked_;
    std::uint8_t next_ = 0;
};

}  // namespace tests
}  // namespace wl
