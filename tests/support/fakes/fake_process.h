#pragma once
// Starting installers, for tests: folders are the same when the test gave
// them one identity; installers are not started but recorded, with the
// answer (and, for one waited for, the exit code) the test chose; a start
// can be held until the test releases it.
//
//     wl::tests::installed<wl::tests::fake_process> process;
//     process.set_folder_identity(u"C:/Wendlow", 7);

#include <atomic>
#include <chrono>
#include <cstdint>
#include <condition_variable>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/process.h"
#include "platform/unicode.h"

namespace wl {
namespace tests {

class fake_process : public platform::process_service {
public:
    using service = platform::process_service;

    struct started_installer {
        std::string installer;     // UTF-8
        std::string command_line;  // UTF-8
        std::string expected_signer;
        bool existed = false;      // whether the file was there when it was started
        std::string bytes;         // its content then
        bool waited = false;       // run and waited for (run_installer)
    };

    bool can_install_for_all_users() override { return can_install_for_all_users_; }

    bool same_folder(const wide_string& first, const wide_string& second) override {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto a = identities_.find(first);
        const auto b = identities_.find(second);
        return a != identities_.end() && b != identities_.end() && a->second == b->second;
    }

    platform::installer_start start_installer(const wide_string& installer, const wide_string& command_line,
                                              const std::string& expected_signer) override {
        return record_start(installer, command_line, expected_signer, false);
    }
    platform::installer_run run_installer(const wide_string& installer, const wide_string& command_line,
                                          const std::string& expected_signer) override {
        platform::installer_run run;
        run.start = record_start(installer, command_line, expected_signer, true);
        if (run.start.result == platform::installer_start::outcome::started) run.exit_code = exit_code_;
        return run;
    }

    // Driver.
    void set_can_install_for_all_users(bool can) { can_install_for_all_users_ = can; }
    void set_folder_identity(const wide_string& path, int identity) {
        std::lock_guard<std::mutex> lock(mutex_);
        identities_[path] = identity;
    }
    void set_start_answer(const platform::installer_start& answer) {
        std::lock_guard<std::mutex> lock(mutex_);
        answer_ = answer;
    }
    // The exit code of an installer that runs to its end.
    void set_exit_code(std::uint32_t code) { exit_code_ = code; }
    // Holds the next starts inside start_installer until release_starts().
    void hold_starts() {
        std::lock_guard<std::mutex> lock(mutex_);
        holding_ = true;
    }
    void release_starts() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            holding_ = false;
        }
        changed_.notify_all();
    }
    // Waits (real time, bounded) until a start is being held.
    bool await_held_start(std::chrono::milliseconds limit = std::chrono::seconds(20)) {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, limit, [&] { return held_ > 0; });
    }
    std::vector<started_installer> starts() {
        std::lock_guard<std::mutex> lock(mutex_);
        return starts_;
    }

private:
    platform::installer_start record_start(const wide_string& installer, const wide_string& command_line,
                                           const std::string& expected_signer, bool waited);

    bool can_install_for_all_users_ = true;
    std::atomic<std::uint32_t> exit_code_{0};
    std::mutex mutex_;
    std::condition_variable changed_;
    bool holding_ = false;
    int held_ = 0;
    std::map<wide_string, int> identities_;
    platform::installer_start answer_{platform::installer_start::outcome::started, std::string(), 0};
    std::vector<started_installer> starts_;
};

inline platform::installer_start fake_process::record_start(const wide_string& installer,
                                                           const wide_string& command_line,
                                                           const std::string& expected_signer, bool waited) {
    started_installer start;
    start.waited = waited;
    start.installer = platform::unicode::utf8_from_utf16(installer);
    start.command_line = platform::unicode::utf8_from_utf16(command_line);
    start.expected_signer = expected_signer;
    std::ifstream file(platform::system_path(installer), std::ios::binary);
    start.existed = file.is_open();
    if (file.is_open()) start.bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    std::unique_lock<std::mutex> lock(mutex_);
    starts_.push_back(start);
    if (holding_) {
        ++held_;
        changed_.notify_all();
        changed_.wait_for(lock, std::chrono::seconds(30), [&] { return !holding_; });
        --held_;
    }
    return answer_;
}

}  // namespace tests
}  // namespace wl
