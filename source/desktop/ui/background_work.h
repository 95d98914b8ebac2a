#pragma once
// Work the UI hands off so that its thread never waits on it: one thread of
// its own, started on first use, runs the jobs one after another in the
// order given (so two page downloads never overlap, and a job sees what the
// ones before it left).

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "WLCore/noncopyable.h"

namespace wl {

class background_worker : public noncopyable {
public:
    background_worker() = default;
    // Runs what is still queued, then ends the thread.
    ~background_worker();

    // Any thread; never waits for a job. A job's exception is logged and
    // dropped. Throws std::system_error when the thread cannot be started.
    void post(std::function<void()> job);

    // Waits until every job posted so far has finished, at most `limit` on
    // the program's steady clock (a fake clock in a test releases it); true
    // when they have.
    bool wait_idle(std::chrono::milliseconds limit);

private:
    void run();

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::function<void()>> jobs_;
    bool busy_ = false;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace wl
