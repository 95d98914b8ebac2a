#pragma once
// The window in front for tests: a queue of scripted samples and settable
// identity texts.
//
//     wl::tests::installed<wl::tests::fake_foreground_window> front;
//     front.push_sample({4242, "chrome.exe", "C:\\chrome.exe", "News", "120.0.1.2"});
//
// Each look at the window in front takes the next queued sample; the last
// one stays in front once the queue is down to it. With nothing queued,
// nothing is in front.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/foreground_window.h"

namespace wl {
namespace tests {

struct scripted_sample {
    std::uint32_t process_id = 0;
    std::string process_name;
    std::string process_path;
    std::string window_title;
    std::string version;  // empty: the executable has no version information
};

// What a test sets and reads back.
class foreground_window_driver {
public:
    virtual ~foreground_window_driver() = default;
    virtual void push_sample(const scripted_sample& sample) = 0;
    // Nothing queued: nothing in front.
    virtual void clear_samples() = 0;
    // How many looks at the window in front were taken.
    virtual std::size_t looks_taken() const = 0;
    // The processes of the windows below a window of the process, in
    // enumeration order (a window host's content).
    virtual void set_descendant_processes(std::uint32_t process_id, const std::vector<std::uint32_t>& processes) = 0;
    // What the process-status functions read for a process other than the
    // one in front (a window host's content).
    virtual void set_process_files(std::uint32_t process_id, const std::string& name, const std::string& path) = 0;
    // The name the process query gives (empty: it finds none).
    virtual void set_queried_name(const std::string& name) = 0;
    virtual void set_user_name(const std::string& name) = 0;
    virtual void set_computer_name(const std::string& name) = 0;
    virtual void set_machine(platform::machine_fact fact, const std::string& text) = 0;
    // Lines the service reports with every look.
    virtual void set_sample_notes(const platform::foreground_notes& notes) = 0;
    // Grabbers started and not yet ended.
    virtual int grabbers_using() const = 0;
};

class fake_foreground_window : public platform::foreground_window_service, public foreground_window_driver {
public:
    using service = platform::foreground_window_service;

    platform::foreground_notes grabber_started() override {
        std::lock_guard<std::mutex> guard(lock_);
        ++grabbers_;
        return {};
    }
    platform::foreground_notes grabber_ended() override {
        std::lock_guard<std::mutex> guard(lock_);
        --grabbers_;
        return {};
    }

    platform::foreground_sample sample() override {
        std::lock_guard<std::mutex> guard(lock_);
        ++looks_;
        platform::foreground_sample result;
        result.notes = notes_;
        if (queue_.empty()) return result;
        const scripted_sample& front = queue_.front();
        result.process_id = front.process_id;
        result.process_name = front.process_name;
        result.process_path = front.process_path;
        result.window_title = front.window_title;
        result.window = ++windows_;
        window_processes_[result.window] = front.process_id;
        versions_[front.process_path] = front.version;
        if (queue_.size() > 1) queue_.pop_front();
        return result;
    }
    std::vector<std::uint32_t> descendant_processes(std::uintptr_t window) override {
        std::lock_guard<std::mutex> guard(lock_);
        const auto window_process = window_processes_.find(window);
        if (window_process == window_processes_.end()) return {};
        const auto found = descendants_.find(window_process->second);
        return found == descendants_.end() ? std::vector<std::uint32_t>() : found->second;
    }
    platform::process_files files_of_process(std::uint32_t process_id) override {
        std::lock_guard<std::mutex> guard(lock_);
        const auto found = process_files_.find(process_id);
        if (found == process_files_.end()) return {};
        return {found->second.first, found->second.second, {}};
    }
    platform::noted_text process_by_query(std::uint32_t, bool path_wanted) override {
        std::lock_guard<std::mutex> guard(lock_);
        if (path_wanted) return {queue_.empty() ? std::string() : queue_.front().process_path, {}};
        return {queried_name_, {}};
    }
    std::string product_version(const std::string& path) override {
        std::lock_guard<std::mutex> guard(lock_);
        const auto found = versions_.find(path);
        return found == versions_.end() ? std::string() : found->second;
    }
    platform::noted_text user_name() override {
        std::lock_guard<std::mutex> guard(lock_);
        return {user_name_, {}};
    }
    std::string computer_name() override {
        std::lock_guard<std::mutex> guard(lock_);
        return computer_name_;
    }
    platform::noted_text machine(platform::machine_fact fact) override {
        std::lock_guard<std::mutex> guard(lock_);
        const auto found = machine_.find(fact);
        return {found == machine_.end() ? std::string() : found->second, {}};
    }

    void push_sample(const scripted_sample& sample) override {
        std::lock_guard<std::mutex> guard(lock_);
        queue_.push_back(sample);
    }
    void clear_samples() override {
        std::lock_guard<std::mutex> guard(lock_);
        queue_.clear();
    }
    std::size_t looks_taken() const override {
        std::lock_guard<std::mutex> guard(lock_);
        return looks_;
    }
    void set_descendant_processes(std::uint32_t process_id, const std::vector<std::uint32_t>& processes) override {
        std::lock_guard<std::mutex> guard(lock_);
        descendants_[process_id] = processes;
    }
    void set_process_files(std::uint32_t process_id, const std::string& name, const std::string& path) override {
        std::lock_guard<std::mutex> guard(lock_);
        process_files_[process_id] = {name, path};
    }
    void set_queried_name(const std::string& name) override {
        std::lock_guard<std::mutex> guard(lock_);
        queried_name_ = name;
    }
    void set_user_name(const std::string& name) override {
        std::lock_guard<std::mutex> guard(lock_);
        user_name_ = name;
    }
    void set_computer_name(const std::string& name) override {
        std::lock_guard<std::mutex> guard(lock_);
        computer_name_ = name;
    }
    void set_machine(platform::machine_fact fact, const std::string& text) override {
        std::lock_guard<std::mutex> guard(lock_);
        machine_[fact] = text;
    }
    void set_sample_notes(const platform::foreground_notes& notes) override {
        std::lock_guard<std::mutex> guard(lock_);
        notes_ = notes;
    }
    int grabbers_using() const override {
        std::lock_guard<std::mutex> guard(lock_);
        return grabbers_;
    }

private:
    mutable std::mutex lock_;
    std::deque<scripted_sample> queue_;
    // The version of every executable seen, by its path.
    std::map<std::string, std::string> versions_;
    std::size_t looks_ = 0;
    // Each look is a window of its own.
    std::uintptr_t windows_ = 0;
    std::map<std::uintptr_t, std::uint32_t> window_processes_;
    std::map<std::uint32_t, std::vector<std::uint32_t>> descendants_;
    std::map<std::uint32_t, std::pair<std::string, std::string>> process_files_;
    std::string queried_name_;
    std::string user_name_;
    std::string computer_name_;
    std::map<platform::machine_fact, std::string> machine_;
    platform::foreground_notes notes_;
    int grabbers_ = 0;
};

}  // namespace tests
}  // namespace wl
