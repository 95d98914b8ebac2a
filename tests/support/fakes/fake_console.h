#pragma once
// Standard output for tests: the lines written, and whether it passes for a
// terminal.
//
//     wl::tests::installed<wl::tests::fake_console> console;
//     console.set_terminal(true);
//     ... console.lines() ...

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "platform/console.h"

namespace wl {
namespace tests {

class fake_console : public platform::console_service {
public:
    using service = platform::console_service;

    bool is_terminal() override { return terminal_.load(); }
    void write_line(const std::string& text) override {
        std::lock_guard<std::mutex> lock(mutex_);
        lines_.push_back(text);
    }

    void set_terminal(bool terminal) { terminal_.store(terminal); }
    std::vector<std::string> lines() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return lines_;
    }
    void clear() {
        std::lock_guard<std::mutex> lock(mutex_);
        lines_.clear();
    }

private:
    std::atomic<bool> terminal_{false};
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
};

}  // namespace tests
}  // namespace wl
