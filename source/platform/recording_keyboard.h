#pragma once
// A keyboard that records instead of typing: the Linux stand-in for the
// system's keyboard (Linux cannot type into another program's window), which
// keeps the latest actions for whoever wants to see what would have been
// typed. Pauses are recorded, never slept. The test fake
// (tests/support/fakes/fake_keyboard.h) is built on it.

#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

#include "platform/input.h"

namespace wl {
namespace platform {

struct keyboard_action {
    enum class kind { key_event, send_inputs, pause };
    kind what = kind::key_event;
    // One event for key_event, the whole list for send_inputs.
    std::vector<key_input> inputs;
    std::chrono::milliseconds time{0};
};

class recording_keyboard : public keyboard_service {
public:
    using layout = std::function<std::int16_t(wide_char)>;

    // Keeps the latest history_limit actions, so a long run does not grow.
    explicit recording_keyboard(std::size_t history_limit = 64) : limit_(history_limit ? history_limit : 1) {}

    std::int16_t scan_key(wide_char unit) override {
        std::lock_guard<std::mutex> guard(lock_);
        return layout_ ? layout_(unit) : us_english_scan_key(unit);
    }
    void key_event(std::uint16_t virtual_key, bool key_up) override {
        keyboard_action action;
        action.what = keyboard_action::kind::key_event;
        action.inputs.push_back(key_input{virtual_key, key_up});
        record(std::move(action));
    }
    std::size_t send_inputs(const std::vector<key_input>& inputs) override {
        keyboard_action action;
        action.what = keyboard_action::kind::send_inputs;
        action.inputs = inputs;
        record(std::move(action));
        return inputs.size();
    }
    void pause(std::chrono::milliseconds time) override {
        keyboard_action action;
        action.what = keyboard_action::kind::pause;
        action.time = time;
        record(std::move(action));
    }

    // What the program typed, and its layout.
    // A layout of the test's own; an empty function restores US English.
    void set_layout(layout lookup) {
        std::lock_guard<std::mutex> guard(lock_);
        layout_ = std::move(lookup);
    }
    std::vector<keyboard_action> actions() const {
        std::lock_guard<std::mutex> guard(lock_);
        return std::vector<keyboard_action>(actions_.begin(), actions_.end());
    }
    void clear() {
        std::lock_guard<std::mutex> guard(lock_);
        actions_.clear();
    }

private:
    void record(keyboard_action action) {
        std::lock_guard<std::mutex> guard(lock_);
        actions_.push_back(std::move(action));
        while (actions_.size() > limit_) actions_.pop_front();
    }

    mutable std::mutex lock_;
    std::size_t limit_;
    layout layout_;
    std::deque<keyboard_action> actions_;
};

}  // namespace platform
}  // namespace wl
