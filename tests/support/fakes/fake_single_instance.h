#pragma once
// The named mutex and the launch-URI mailbox for tests, in memory: another
// instance is something the test says is there, and a second process's
// write is a driver call.
//
//     wl::tests::installed<wl::tests::fake_single_instance> instances;
//     instances.hold_elsewhere("WendlowMutex");        // another instance runs
//     instances.write_from_elsewhere("WendFile", "wendlow://assistant/open");
//     instances.fail_next(wl::platform::mailbox_step::map, 5, "Access is denied.");

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "platform/single_instance.h"

namespace wl {
namespace tests {

class fake_single_instance : public platform::single_instance_service {
public:
    using service = platform::single_instance_service;
    using bytes = std::array<char, platform::launch_mailbox::size>;

    platform::mutex_result take_named_mutex(const std::string& name) override {
        std::lock_guard<std::mutex> lock(mutex_);
        ++mutex_calls_;
        if (mutex_error_ != 0) return platform::mutex_result{true, mutex_error_};
        if (!held_.insert(name).second) return platform::mutex_result{true, 183};  // ERROR_ALREADY_EXISTS
        return platform::mutex_result{false, 0};
    }

    platform::mailbox_result create_mailbox(const std::string& name) override {
        std::lock_guard<std::mutex> lock(mutex_);
        if (auto failure = planned_failure(platform::mailbox_step::create)) return std::move(*failure);
        auto& box = mailboxes_[name];
        box = std::make_shared<bytes>();
        box->fill('\0');
        if (auto failure = planned_failure(platform::mailbox_step::map)) return std::move(*failure);
        return mapped(box);
    }

    platform::mailbox_result open_mailbox(const std::string& name) override {
        std::lock_guard<std::mutex> lock(mutex_);
        if (auto failure = planned_failure(platform::mailbox_step::open)) return std::move(*failure);
        const auto found = mailboxes_.find(name);
        if (found == mailboxes_.end()) {
            platform::mailbox_result result;
            result.failed_step = platform::mailbox_step::open;
            result.error = 2;  // ERROR_FILE_NOT_FOUND
            result.error_text = "The system cannot find the file specified.";
            return result;
        }
        if (auto failure = planned_failure(platform::mailbox_step::map)) return std::move(*failure);
        return mapped(found->second);
    }

    // Driver: another process holds the mutex.
    void hold_elsewhere(const std::string& name) {
        std::lock_guard<std::mutex> lock(mutex_);
        held_.insert(name);
    }
    // Driver: the mutex call fails with this error (0: works again).
    void fail_mutex(std::uint32_t error) {
        std::lock_guard<std::mutex> lock(mutex_);
        mutex_error_ = error;
    }
    int mutex_calls() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return mutex_calls_;
    }
    // Driver: the next call of that step fails with the error.
    void fail_next(platform::mailbox_step step, std::uint32_t error, const std::string& text) {
        std::lock_guard<std::mutex> lock(mutex_);
        failures_[step] = std::make_pair(error, text);
    }
    // Driver: another process made the mailbox.
    void create_elsewhere(const std::string& name) {
        std::lock_guard<std::mutex> lock(mutex_);
        auto& box = mailboxes_[name];
        if (!box) {
            box = std::make_shared<bytes>();
            box->fill('\0');
        }
    }
    // Driver: another process writes raw bytes at the start (no NUL added).
    void write_from_elsewhere(const std::string& name, const std::string& raw) {
        std::lock_guard<std::mutex> lock(mutex_);
        auto& box = mailboxes_[name];
        if (!box) {
            box = std::make_shared<bytes>();
            box->fill('\0');
        }
        std::memcpy(box->data(), raw.data(), std::min(raw.size(), box->size()));
    }
    // Driver: the mailbox's bytes now; none when it was never made.
    std::optional<bytes> mailbox_bytes(const std::string& name) const {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto found = mailboxes_.find(name);
        if (found == mailboxes_.end()) return std::nullopt;
        return *found->second;
    }

private:
    // Keeps its bytes alive as long as the mapping is.
    class memory_mailbox : public platform::mapped_mailbox {
    public:
        explicit memory_mailbox(std::shared_ptr<bytes> box) : mapped_mailbox(box->data()), box_(std::move(box)) {}

    private:
        std::shared_ptr<bytes> box_;
    };

    platform::mailbox_result mapped(const std::shared_ptr<bytes>& box) {
        platform::mailbox_result result;
        result.mailbox = std::make_unique<memory_mailbox>(box);
        return result;
    }

    std::optional<platform::mailbox_result> planned_failure(platform::mailbox_step step) {
        const auto found = failures_.find(step);
        if (found == failures_.end()) return std::nullopt;
        platform::mailbox_result result;
        result.failed_step = step;
        result.error = found->second.first;
        result.error_text = found->second.second;
        failures_.erase(found);
        return result;
    }

    mutable std::mutex mutex_;
    std::set<std::string> held_;
    std::uint32_t mutex_error_ = 0;
    int mutex_calls_ = 0;
    std::map<std::string, std::shared_ptr<bytes>> mailboxes_;
    std::map<platform::mailbox_step, std::pair<std::uint32_t, std::string>> failures_;
};

}  // namespace tests
}  // namespace wl
