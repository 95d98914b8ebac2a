#pragma once
// A keyboard that records instead of typing: the Linux stand-in for the
// system's keyboard (Linux cannot type into another program's window), which
// keeps the latest actions for whoever wants to see what would have been
// typed. Pauses are recorded, never slept. The test fake
// (tests/support/fakes/fake_keyboard.h) is built on it.

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <deque>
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
    // Keeps the latest history_limit actions, so a long run does not grow.
    explicit recording_keyboard(std::size_t history_limit = 64) : limit_(history_limit ? history_limit : 1) {}

    void key_event(std::uint16_t virtual_key, bool key_up) override {
        keyboard_action action;
        action.what = keyboard_action::kind::key_event;
        action.inputs.push_back(key_input::key(virtual_key, key_up));
        record(std::move(action));
    }
    std::size_t send_inputs(const std::vector<key_input>& inputs) override {
        keyboard_action action;
        action.what = keyboard_action::kind::send_inputs;
        action.inputs = inputs;
        record(std::move(action));
        std::lock_guard<std::mutex> guard(lock_);
        return std::min(inputs.size(), accepted_);
    }
    void pause(std::chrono::milliseconds time) override {
        keyboard_action action;
        action.what = keyboard_action::kind::pause;
        action.time = time;
        record(std::move(action));
        std::lock_guard<std::mutex> guard(lock_);
        if (pauses_until_change_ > 0 && --pauses_until_change_ == 0) foreground_ = foreground_after_;
    }
    window_id foreground_window() override {
        std::lock_guard<std::mutex> guard(lock_);
        return foreground_;
    }
    bool runs_above_us(window_id window) override {
        std::lock_guard<std::mutex> guard(lock_);
        return window != 0 && window == above_us_;
    }

    // What the program typed, and the answers the keyboard gives.
    // The window in front (1 unless set).
    void set_foreground_window(window_id window) {
        std::lock_guard<std::mutex> guard(lock_);
        foreground_ = window;
    }
    // Another window comes to the front during the count-th pause from now.
    void change_foreground_after_pauses(int count, window_id window) {
        std::lock_guard<std::mutex> guard(lock_);
        pauses_until_change_ = count;
        foreground_after_ = window;
    }
    // The window whose program runs with higher rights (none unless set).
    void set_window_above_us(window_id window) {
        std::lock_guard<std::mutex> guard(lock_);
        above_us_ = window;
    }
    // At most this many inputs of a list are taken (all unless set).
    void set_accepted_inputs(std::size_t count) {
        std::lock_guard<std::mutex> guard(lock_);
        accepted_ = count;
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
    window_id foreground_ = 1;
    int pauses_until_change_ = 0;
    window_id foreground_after_ = 0;
    window_id above_us_ = 0;
    std::size_t accepted_ = static_cast<std::size_t>(-1);
    std::deque<keyboard_action> actions_;
};

}  // namespace platform
}  // namespace wl
