// The process's own settings object, created by the first config::instance().
// Each case runs in a fresh process of its own, where nothing has created it
// yet.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "WLCore/config.h"
#include "WLCore/wl_utf8.h"
#include "platform/clock.h"
#include "support/fakes/fake_known_folders.h"
#include "support/fakes/fake_system_paths.h"
#include "support/installed.h"
#include "support/temp_folder.h"

namespace {

using namespace std::chrono_literals;

// A clock whose first reading on one chosen thread waits until the test lets
// it go on; every other reading gives a fixed time at once.
class holding_clock : public wl::platform::clock_service {
public:
    using service = wl::platform::clock_service;

    std::int64_t wall_ticks() override {
        std::unique_lock<std::mutex> guard(lock_);
        if (std::this_thread::get_id() == held_thread_ && !held_) {
            held_ = true;
            changed_.notify_all();
            changed_.wait_for(guard, 20s, [this] { return released_; });
        }
        return 15816434250000000;  // 2020-02-14 01:23:45 UTC
    }
    steady_time steady_now() override { return std::chrono::steady_clock::now(); }
    void block_until(std::condition_variable& changed, std::unique_lock<std::mutex>& lock,
                     steady_time deadline) override {
        changed.wait_until(lock, deadline);
    }

    void hold(std::thread::id thread) {
        std::lock_guard<std::mutex> guard(lock_);
        held_thread_ = thread;
    }
    bool await_held() {
        std::unique_lock<std::mutex> guard(lock_);
        return changed_.wait_for(guard, 20s, [this] { return held_; });
    }
    void release() {
        std::lock_guard<std::mutex> guard(lock_);
        released_ = true;
        changed_.notify_all();
    }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    std::thread::id held_thread_;
    bool held_ = false;
    bool released_ = false;
};

// The first instance() is held while it sets the defaults; another thread
// asking meanwhile must wait for the whole object, never get a half-made one.
int second_caller_sees_a_complete_object() {
    wl::tests::temp_folder root;
    wl::tests::installed<wl::tests::fake_known_folders> folders(wl::to_wstr(root.path()));
    wl::tests::installed<wl::tests::fake_system_paths> paths;
    paths.set_executable_path(wl::to_wstr(root.file("wendlow.exe")));
    wl::tests::installed<holding_clock> clock;

    std::mutex lock;
    std::condition_variable changed;
    bool second_done = false;
    wl::duration second_saw = 0;

    std::thread first([&] {
        clock.hold(std::this_thread::get_id());
        wl::config::instance();
    });
    if (!clock.await_held()) return 2;
    std::thread second([&] {
        // A number, read without the object's lock.
        const wl::duration interval = wl::config::instance().get_push_interval();
        std::lock_guard<std::mutex> guard(lock);
        second_saw = interval;
        second_done = true;
        changed.notify_all();
    });
    bool done_while_held = false;
    {
        // Long enough for a second caller that does not wait to be through.
        std::unique_lock<std::mutex> guard(lock);
        done_while_held = changed.wait_for(guard, 300ms, [&] { return second_done; });
    }
    clock.release();
    first.join();
    second.join();
    if (done_while_held) return 3;
    if (second_saw != 180 * wl::ticks_per_second) return 4;
    if (&wl::config::instance() != &wl::config::instance()) return 5;
    return 0;
}

TEST(ConfigInstanceTest, OtherThreadsReachTheSettingsObjectOnlyWhenItIsComplete) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(second_caller_sees_a_complete_object()), testing::ExitedWithCode(0), "");
}

}  // namespace
