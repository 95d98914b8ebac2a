#pragma once
// The background half of the client: one process-wide object that owns the
// scanner, the pusher and the puller, shares the pending activity rows with
// them, and runs three worker threads:
//   - scanning: one scan just after every whole scan interval;
//   - pushing:  after the initial push interval, one push pass per interval;
//   - pulling:  two start-up pulls, then after the initial pull interval one
//               pull cycle (the puller's) per interval.
// A pass that throws is logged and counted at the loop's edge and run again
// at once; the eleventh failure in a row ends that thread (the scanning
// thread then also clears `running`, which ends the other two). Nothing a
// pass throws ends the process.
//
// The program entry creates it after the UI, starts it, and stops it after
// its loop ends (stop()). The UI reaches it for single operations: the last
// push pass at sign-out, the user global state, waking the pulling thread.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "WLCore/noncopyable.h"
#include "WLCore/wl_time.h"
#include "tracking/worker_slot.h"

namespace wl {

class activities_manager;
class config;

// The scanning thread's work (the scanner).
class scan_work {
public:
    virtual ~scan_work() = default;
    virtual void scan() = 0;
    // Completes the open record, if any, and hands its row to the logger:
    // at stop and when the scanning thread gives up, so it is never lost.
    virtual void complete_open_record() = 0;
};

// The pushing thread's work (wl::pusher).
class push_work {
public:
    virtual ~push_work() = default;
    virtual void shove() = 0;
};

// The pulling thread's work (the puller's operations that the loop runs).
class pull_work {
public:
    virtual ~pull_work() = default;
    // The two start-up pulls, before the first wait.
    virtual void update_idle_activity_list() = 0;
    virtual void pull_and_queue_user_global_state() = 0;
    // One pull cycle (puller::pull_cycle: nothing while the sign-in is not
    // confirmed).
    virtual void pull_cycle() = 0;
};

class daemon : public noncopyable {
public:
    // What the daemon owns and runs. make_parts gives the program's own.
    struct parts {
        std::shared_ptr<activities_manager> activities;
        std::unique_ptr<scan_work> scanner;
        std::unique_ptr<push_work> pusher;
        std::unique_ptr<pull_work> puller;
        // The Assistant page cache's start-up step; none: no step.
        std::function<void()> prepare_page_cache;
        // The extension server's start (true when it runs) and stop; none:
        // the daemon runs without one.
        std::function<bool()> start_extension_server;
        std::function<void()> stop_extension_server;
    };
    // A new activities manager with the scanner, wl::pusher and the puller
    // over it and the settings object.
    static parts make_parts(config& settings);

    // Takes the parts (any missing one is made as make_parts would) and
    // initialises libcurl for the process.
    daemon(config& settings, parts owned);
    // Also makes libcurl's process-wide clean-up. The threads must have been
    // stopped (stop()) before.
    virtual ~daemon();

    // The start-up steps (the Assistant page cache, then the extension
    // server; a failure of either is logged and the start goes on), then the scanning, pushing and pulling
    // threads in that order. Throws std::system_error when a thread cannot
    // be created.
    void start();
    // Gives back the extension server's start that start() took, if it took
    // one. The program entry calls it after stop().
    void stop_extension_server();
    // The last write at exit, after stop(): the rows still waiting go into
    // an activity file for the next upload, and the console says how many
    // the stop and this write wrote. Never throws.
    void write_pending_rows_at_exit();

    // The end of a run with nothing lost, whatever ends it (the session
    // ending, the console closing, Quit, Ctrl+C): clear `running`; stop the
    // scanning thread and wait for it; complete its open record and release
    // the scanner; write every waiting row into an activity file; only then
    // stop the pulling and pushing threads and wait for them in what is left
    // of `limit`. So a pass inside a web call (up to its 10 s time-outs)
    // never stands between the stop and the write. A thread still running
    // at the limit is logged and left behind (a scanning thread left behind
    // keeps its scanner and its open record). Gives the rows it wrote; the
    // console is told them with the rest at exit (write_pending_rows_at_exit).
    // Only the first call does anything; calls from two threads at once are
    // taken one after the other. Never throws.
    std::size_t stop_saving_first(std::chrono::milliseconds limit);
    // stop_saving_first(stop_limit).
    void stop();
    // What the stop runs every few milliseconds while it waits for a
    // thread, on the stopping thread: a UI thread's shell answers the
    // messages sent to its windows there, so that a worker asking one of
    // them (the scanner reading the text of the window in front) never
    // waits on the stop that waits on it. Set before the stop.
    void answer_while_stopping(std::function<void()> answer) { answer_while_stopping_ = std::move(answer); }
    // True when stop() had to leave a thread behind. Such a thread still
    // uses the daemon and its parts: the program then ends without
    // destroying them.
    bool left_threads_behind() const { return left_behind_.load(); }

    // Starts a new pull cycle at once (after a Strict Focus change).
    void wake_pulling();

    // For the UI's single operations. The scanner is only for the program
    // entry and tests, and is null once stop() has released it.
    activities_manager& activities() { return *activities_; }
    std::shared_ptr<activities_manager> shared_activities() { return activities_; }
    push_work& pusher() { return *pusher_; }
    pull_work& puller() { return *puller_; }
    scan_work* scanner() { return scanner_.get(); }

    // 1 while the daemon runs; the program entry sets 0 at shut-down, the
    // scanning thread when it gives up.
    std::atomic<std::int32_t> running{1};

    // The longest stop() waits for the threads. A web call is over within
    // its time-outs (10 s), so a thread normally ends far sooner.
    std::chrono::milliseconds stop_limit{std::chrono::seconds(20)};

    // The number of failed passes in a row after which a thread ends.
    static constexpr int max_failures = 10;

    // The slots of the three threads (tests wake and stop them).
    worker_slot scanning_slot;
    worker_slot pushing_slot;
    worker_slot pulling_slot;

protected:
    void continuous_scanning();
    void continuous_pushing();
    void continuous_pulling();

private:
    // One failed pass of a loop: logged with the thread's tag; true when the
    // thread gives up.
    bool count_failure(int& errors, const std::string& tag, const std::string& what);

    config& settings_;
    std::shared_ptr<activities_manager> activities_;
    std::unique_ptr<scan_work> scanner_;
    std::unique_ptr<push_work> pusher_;
    std::unique_ptr<pull_work> puller_;
    std::function<void()> prepare_page_cache_;
    std::function<bool()> start_extension_server_;
    std::function<void()> stop_extension_server_;
    bool extension_server_held_ = false;
    std::atomic<bool> left_behind_{false};
    std::function<void()> answer_while_stopping_;
    std::mutex stop_mutex_;
    bool stopped_ = false;
    // Rows the stop wrote, for the console line at exit.
    std::size_t rows_written_at_stop_ = 0;
};

// The one daemon of the process.
class windows_daemon : public daemon {
public:
    // Made on first use (safely from several threads at once), with the
    // settings object and make_parts; every call gives a new reference. The
    // process-wide reference lasts until the process ends.
    static std::shared_ptr<windows_daemon> instance();

    windows_daemon(config& settings, parts owned);
    ~windows_daemon() override;
};

}  // namespace wl
