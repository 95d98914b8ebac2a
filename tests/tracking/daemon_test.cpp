// The daemon's three worker loops under the fake clock: when each pass runs
// (the scan's alignment, the initial and regular intervals, waking), how
// failures are counted, and the order and bounds of the stop.

#include "tracking/daemon.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "WLCore/config.h"
#include "WLCore/filesystem.h"
#include "WLCore/folders.h"
#include "WLCore/strings.h"
#include "WLCore/wl_time.h"
#include "support/config_guard.h"
#include "support/fakes/fake_clock.h"
#include "support/fakes/fake_console.h"
#include "support/installed.h"
#include "tracking/activities_manager.h"
#include "tracking/logger.h"

namespace wl {
namespace tests {
namespace {

using namespace std::chrono_literals;

constexpr duration second = ticks_per_second;
constexpr duration millisecond = ticks_per_second / 1000;
// 2026-03-02 12:00:00 UTC, a whole second.
constexpr time_point noon = 17724528000000000;

// What the fakes did, in order, with the wall time of each call; the test
// thread waits on it (in real time, bounded) for the workers to catch up.
class journal {
public:
    void add(const std::string& what) {
        {
            std::lock_guard<std::mutex> guard(mutex_);
            entries_.push_back(what);
            times_.push_back(current_time());
        }
        changed_.notify_all();
    }
    std::vector<std::string> entries() {
        std::lock_guard<std::mutex> guard(mutex_);
        return entries_;
    }
    std::vector<time_point> times() {
        std::lock_guard<std::mutex> guard(mutex_);
        return times_;
    }
    std::size_t count(const std::string& what) {
        std::lock_guard<std::mutex> guard(mutex_);
        std::size_t found = 0;
        for (const std::string& entry : entries_) found += entry == what;
        return found;
    }
    // Until `what` was recorded `times` times; false after 20 s.
    bool await(const std::string& what, std::size_t times = 1) {
        std::unique_lock<std::mutex> guard(mutex_);
        return changed_.wait_for(guard, 20s, [&] {
            std::size_t found = 0;
            for (const std::string& entry : entries_) found += entry == what;
            return found >= times;
        });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> entries_;
    std::vector<time_point> times_;
};

// A pass that does what the test scripts: nothing, throw, or block until
// released.
struct scripted_pass {
    std::mutex mutex;
    std::vector<std::function<void()>> script;  // used up front to back
    std::function<void()> otherwise = [] {};

    void run() {
        std::function<void()> next;
        {
            std::lock_guard<std::mutex> guard(mutex);
            if (!script.empty()) {
                next = script.front();
                script.erase(script.begin());
            } else {
                next = otherwise;
            }
        }
        next();
    }
    void set_otherwise(std::function<void()> pass) {
        std::lock_guard<std::mutex> guard(mutex);
        otherwise = std::move(pass);
    }
    void throw_times(int times, std::function<void()> thrower) {
        std::lock_guard<std::mutex> guard(mutex);
        for (int each = 0; each < times; ++each) script.push_back(thrower);
    }
};

void throw_runtime_error() { throw std::runtime_error("the pass broke"); }

// A pass that blocks until the test lets it go, as one inside a web call does.
class stuck_pass {
public:
    std::function<void()> pass() {
        return [this] {
            std::unique_lock<std::mutex> lock(mutex_);
            changed_.wait(lock, [this] { return released_; });
        };
    }
    // Lets it go and waits (bounded) until the slot's thread has ended.
    void release(worker_slot& slot) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            released_ = true;
        }
        changed_.notify_all();
        for (int spin = 0; spin < 20000000 && slot.running(); ++spin) std::this_thread::yield();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool released_ = false;
};

class recording_scan : public scan_work {
public:
    recording_scan(journal& log, scripted_pass& pass, std::function<void()> on_complete)
        : log_(log), pass_(pass), on_complete_(std::move(on_complete)) {}
    void scan() override {
        log_.add("scan");
        pass_.run();
    }
    void complete_open_record() override {
        if (on_complete_) on_complete_();
        log_.add("complete_open_record");
    }

private:
    journal& log_;
    scripted_pass& pass_;
    std::function<void()> on_complete_;
};

class recording_push : public push_work {
public:
    recording_push(journal& log, scripted_pass& pass) : log_(log), pass_(pass) {}
    void shove() override {
        log_.add("shove");
        pass_.run();
    }

private:
    journal& log_;
    scripted_pass& pass_;
};

class recording_pull : public pull_work {
public:
    recording_pull(journal& log, scripted_pass& pass) : log_(log), pass_(pass) {}
    void update_idle_activity_list() override { log_.add("update_idle_activity_list"); }
    void pull_and_queue_user_global_state() override { log_.add("pull_and_queue_user_global_state"); }
    void pull_cycle() override {
        log_.add("pull_cycle");
        pass_.run();
    }

private:
    journal& log_;
    scripted_pass& pass_;
};

// Confirms the sign-in without the service.
class confirming_sign_in : public config::sign_in_service {
public:
    result activate_enterprise(const std::string&) override { return confirmed(); }
    result activate_silent() override { return confirmed(); }

private:
    static result confirmed() {
        result reply;
        reply.kind = outcome::signed_in;
        reply.account_key = "account-key-1";
        reply.data_key = "data-key-1";
        return reply;
    }
};

class DaemonTest : public ::testing::Test {
protected:
    explicit DaemonTest(time_point start = noon + 730 * millisecond) : clock(start) {
        settings().set_debug_log_level(0xFFFF);
    }
    ~DaemonTest() override {
        if (under_test) under_test->stop();
    }

    config& settings() { return guard.settings(); }

    void sign_in() {
        settings().set_sign_in_service(std::make_shared<confirming_sign_in>());
        settings().set_account_key("account-key-1");
        settings().set_data_key("data-key-1");
    }

    daemon& make(std::function<void()> on_complete = nullptr, daemon::parts parts = daemon::parts()) {
        parts.activities = std::make_shared<activities_manager>();
        parts.scanner = std::make_unique<recording_scan>(events, scans, std::move(on_complete));
        parts.pusher = std::make_unique<recording_push>(events, pushes);
        parts.puller = std::make_unique<recording_pull>(events, pulls);
        under_test = std::make_unique<daemon>(settings(), std::move(parts));
        return *under_test;
    }

    // Starts the daemon and waits until all three threads sleep: the
    // scanner after its first scan, the other two in their initial waits.
    daemon& started() {
        daemon& made = make();
        made.start();
        EXPECT_TRUE(events.await("scan"));
        EXPECT_TRUE(events.await("pull_and_queue_user_global_state"));
        EXPECT_TRUE(clock.await_waiting(3));
        return made;
    }

    // Moves the clock. A thread whose wait this ends is then awaited with
    // settle() before the clock moves again, so that its next deadline is
    // taken from the right time.
    void advance(duration ticks) { clock.advance_ticks(ticks); }

    // Until `event` happened `times` times and `sleeping` threads wait on
    // the clock again. The thread that recorded the event left its old wait
    // before, so the count is only reached once it waits anew.
    void settle(const std::string& event, std::size_t times, std::size_t sleeping = 3) {
        ASSERT_TRUE(events.await(event, times)) << event << " x" << times;
        ASSERT_TRUE(clock.await_waiting(sleeping));
    }

    installed<fake_clock> clock;
    config_guard guard;
    installed<fake_console> console;
    journal events;
    scripted_pass scans;
    scripted_pass pushes;
    scripted_pass pulls;
    std::unique_ptr<daemon> under_test;
};

// ---- the wait after a scan ----

TEST(ScanWaitTest, WakesJustAfterTheNextWholeIntervalOrAtOnceForANonPositiveOne) {
    struct row {
        duration interval;
        time_point now;
        duration expected;
    };
    const row rows[] = {
        // The default second: a scan that ends at 12:00:00.73 waits until 12:00:01.02.
        {second, noon + 730 * millisecond, 290 * millisecond},
        {second, noon, second + 20 * millisecond},
        {second, noon + 20 * millisecond, second},
        {second, noon + 999 * millisecond, 21 * millisecond},
        // A short interval wakes a quarter interval after its boundary.
        {40 * millisecond, noon + 5 * millisecond, 45 * millisecond},
        {40 * millisecond, noon + 50 * millisecond, 40 * millisecond},
        // Before 1970 the remainder is still taken from 0 to I - 1.
        {second, -250 * millisecond, 270 * millisecond},
        // Five seconds: 20 ms past the boundary, like the default.
        {5 * second, noon + 3 * second, 2 * second + 20 * millisecond},
        // Non-positive intervals do not wait.
        {0, noon, 0},
        {-second, noon, -second},
    };
    for (const row& each : rows) {
        EXPECT_EQ(scan_wait(each.interval, each.now), each.expected)
            << "interval " << each.interval << " at " << each.now;
    }
}

TEST(ScanWaitTest, ADeadlineSaturatesAtTheLargestTimePoint) {
    using steady = platform::wait_signal::steady_time;
    const steady now = steady(std::chrono::seconds(100));
    EXPECT_EQ(steady_deadline(now, 0), now);
    EXPECT_EQ(steady_deadline(now, -5), now);
    EXPECT_EQ(steady_deadline(now, 10), now + std::chrono::microseconds(1));
    EXPECT_EQ(steady_deadline(now, INT64_MAX), steady::max());
    EXPECT_EQ(steady_deadline(steady::max() - std::chrono::nanoseconds(50), 1), steady::max());
}

// ---- a slot's waits ----

TEST(WorkerSlotTest, AWakeEndsOneWaitAndAStopEndsEveryWait) {
    installed<fake_clock> clock;
    worker_slot slot;
    journal cycles;
    std::atomic<bool> last_result{true};
    slot.start([&] {
        while (slot.wait_for_interval(300 * second)) cycles.add("cycle");
        last_result = false;
    });
    ASSERT_TRUE(clock.await_waiting(1));
    slot.wake();
    ASSERT_TRUE(cycles.await("cycle", 1));
    ASSERT_TRUE(clock.await_waiting(1));
    // The wake was used up: the new wait lasts a full interval.
    clock.advance_seconds(299);
    EXPECT_EQ(cycles.count("cycle"), 1u);
    clock.advance_seconds(1);
    ASSERT_TRUE(cycles.await("cycle", 2));
    ASSERT_TRUE(clock.await_waiting(1));
    slot.stop();
    EXPECT_TRUE(slot.join_within(std::chrono::hours(1)));
    EXPECT_FALSE(last_result.load());
    EXPECT_EQ(cycles.count("cycle"), 2u);
    // Stopped for good: a later wait returns at once.
    EXPECT_FALSE(slot.wait_for_interval(300 * second));
}

TEST(WorkerSlotTest, AWakeWhileBusyEndsTheNextWaitAtOnce) {
    installed<fake_clock> clock;
    worker_slot slot;
    slot.wake();
    EXPECT_TRUE(slot.wait_for_interval(3600 * second));
    EXPECT_EQ(clock.waiting(), 0u);
    // A zero wait uses up a pending wake too.
    slot.wake();
    EXPECT_TRUE(slot.wait_for_interval(0));
}

// ---- scanning ----

TEST_F(DaemonTest, ScansAlignJustAfterEachWholeSecond) {
    started();
    advance(289 * millisecond);
    EXPECT_EQ(events.count("scan"), 1u) << "woke before 12:00:01.02";
    advance(1 * millisecond);
    settle("scan", 2);
    // A scan that itself takes 300 ms of its second still wakes at .02.
    scans.set_otherwise([this] { clock.advance_ticks(300 * millisecond); });
    advance(second);
    settle("scan", 3);
    scans.set_otherwise([] {});
    advance(700 * millisecond - 1);
    EXPECT_EQ(events.count("scan"), 3u);
    advance(1);
    settle("scan", 4);
    std::vector<time_point> scan_times;
    const std::vector<time_point> times = events.times();
    const std::vector<std::string> entries = events.entries();
    for (std::size_t index = 0; index < entries.size(); ++index) {
        if (entries[index] == "scan") scan_times.push_back(times[index]);
    }
    const std::vector<time_point> expected = {noon + 730 * millisecond, noon + second + 20 * millisecond,
                                              noon + 2 * second + 20 * millisecond,
                                              noon + 3 * second + 20 * millisecond};
    EXPECT_EQ(scan_times, expected);
    EXPECT_EQ(settings().get_last_scan_time(), noon + 3 * second + 20 * millisecond);
}

TEST_F(DaemonTest, ANonPositiveScanIntervalScansWithoutPausing) {
    settings().set_scan_interval(0);
    make();
    under_test->start();
    ASSERT_TRUE(events.await("scan", 200));
    under_test->stop();
}

TEST_F(DaemonTest, ElevenFailedScansInARowEndTheScanningThreadAndStopTheDaemon) {
    scans.throw_times(11, throw_runtime_error);
    make().start();
    ASSERT_TRUE(events.await("complete_open_record"));
    ASSERT_TRUE(under_test->scanning_slot.join_within(20s));
    EXPECT_EQ(events.count("scan"), 11u);
    EXPECT_EQ(under_test->running.load(), 0);
    EXPECT_EQ(settings().get_status_text(), get_string("status_message_fatal_error"));
    EXPECT_EQ(settings().get_status_error(), 1u);
    const std::string log = guard.log_text();
    EXPECT_NE(log.find(":2:[daemon:continuous_scanning] Caught std::exception: the pass broke\n"), std::string::npos);
    const std::size_t too_high = log.find(":2:daemon:continuous_scanning] Error count too high, stopping thread.\n");
    const std::size_t stopping = log.find(":8:[daemon::continuous_scanning] Thread stopping \n");
    ASSERT_NE(too_high, std::string::npos);
    ASSERT_NE(stopping, std::string::npos);
    EXPECT_LT(too_high, stopping);
    // The other two loops end at the top of their next cycle.
    ASSERT_TRUE(clock.await_waiting(2));
    clock.advance_seconds(180);
    EXPECT_TRUE(under_test->pushing_slot.join_within(20s));
    EXPECT_TRUE(under_test->pulling_slot.join_within(20s));
    EXPECT_EQ(events.count("shove"), 0u);
}

TEST_F(DaemonTest, TenFailedScansThenAGoodOneResetTheCount) {
    scans.throw_times(10, [] { throw 42; });
    started();
    EXPECT_EQ(events.count("scan"), 11u);
    scans.throw_times(10, throw_runtime_error);
    advance(290 * millisecond);
    settle("scan", 22);
    EXPECT_TRUE(under_test->scanning_slot.running());
    EXPECT_EQ(under_test->running.load(), 1);
    EXPECT_NE(guard.log_text().find(":2:[daemon:continuous_scanning] Caught unknown exception!\n"), std::string::npos);
    EXPECT_EQ(guard.log_text().find("Error count too high"), std::string::npos);
}

// ---- pushing ----

TEST_F(DaemonTest, PushPassesRunAfterTheInitialIntervalAndThenEveryInterval) {
    settings().set_push_initial_interval(60 * second);
    settings().set_push_interval(120 * second);
    settings().set_scan_interval(3600 * second);
    started();
    advance(60 * second - 1);
    EXPECT_EQ(events.count("shove"), 0u);
    advance(1);
    settle("shove", 1);
    EXPECT_EQ(settings().get_last_push_time(), noon + 730 * millisecond + 60 * second);
    advance(120 * second - 1);
    EXPECT_EQ(events.count("shove"), 1u);
    advance(1);
    settle("shove", 2);
}

TEST_F(DaemonTest, AFailingPushPassIsRetriedAtOnceElevenTimesThenThePushingThreadEnds) {
    settings().set_push_initial_interval(second);
    settings().set_scan_interval(3600 * second);
    pushes.throw_times(11, throw_runtime_error);
    started();
    clock.advance_seconds(1);
    ASSERT_TRUE(events.await("shove", 11));
    ASSERT_TRUE(under_test->pushing_slot.join_within(20s));
    EXPECT_EQ(events.count("shove"), 11u);
    EXPECT_EQ(under_test->running.load(), 1) << "only the scanning thread stops the daemon";
    const std::string log = guard.log_text();
    EXPECT_NE(log.find("[daemon:continuous_pushing] Caught std::exception: the pass broke"), std::string::npos);
    EXPECT_NE(log.find(":2:daemon:continuous_pushing] Error count too high, stopping thread.\n"), std::string::npos);
    EXPECT_EQ(log.find("[daemon:continuous_pushing] Thread stopping"), std::string::npos);
    EXPECT_TRUE(under_test->scanning_slot.running());
}

// ---- pulling ----

TEST_F(DaemonTest, PullCyclesRunAfterTheInitialIntervalAndThenEveryIntervalEachStamped) {
    settings().set_scan_interval(3600 * second);
    settings().set_pull_initial_interval(30 * second);
    settings().set_pull_interval(300 * second);
    started();
    EXPECT_EQ(settings().get_last_pull_time(), 0);
    advance(30 * second);
    settle("pull_cycle", 1);
    EXPECT_EQ(settings().get_last_pull_time(), noon + 730 * millisecond + 30 * second);
    advance(300 * second - 1);
    EXPECT_EQ(events.count("pull_cycle"), 1u);
    advance(1);
    settle("pull_cycle", 2);
    EXPECT_EQ(settings().get_last_pull_time(), noon + 730 * millisecond + 330 * second);
    std::vector<std::string> pulls_only;
    for (const std::string& entry : events.entries()) {
        if (entry != "scan" && entry != "shove") pulls_only.push_back(entry);
    }
    const std::vector<std::string> expected = {"update_idle_activity_list", "pull_and_queue_user_global_state",
                                               "pull_cycle", "pull_cycle"};
    EXPECT_EQ(pulls_only, expected);
}

TEST_F(DaemonTest, WakingThePullingThreadStartsACycleAtOnceAndTheNextWaitIsAFullInterval) {
    sign_in();
    settings().set_scan_interval(3600 * second);
    started();
    under_test->wake_pulling();  // during the initial 30 s
    settle("pull_cycle", 1);
    under_test->wake_pulling();
    settle("pull_cycle", 2);
    advance(300 * second - 1);
    EXPECT_EQ(events.count("pull_cycle"), 2u);
    advance(1);
    settle("pull_cycle", 3);
}

TEST_F(DaemonTest, ElevenFailedPullCyclesEndThePullingThreadOnly) {
    sign_in();
    settings().set_scan_interval(3600 * second);
    settings().set_pull_initial_interval(0);
    pulls.throw_times(11, throw_runtime_error);
    make().start();
    ASSERT_TRUE(events.await("pull_cycle", 11));
    ASSERT_TRUE(under_test->pulling_slot.join_within(20s));
    EXPECT_EQ(events.count("pull_cycle"), 11u);
    EXPECT_EQ(under_test->running.load(), 1);
    EXPECT_NE(guard.log_text().find(":2:daemon:continuous_pulling] Error count too high, stopping thread.\n"),
              std::string::npos);
}

// ---- start and stop ----

TEST_F(DaemonTest, StopEndsTheScannerFirstAndCompletesItsRecordWhileTheOtherThreadsStillRun) {
    std::atomic<bool> scanner_ended_first{false};
    daemon* made = nullptr;
    make([&] {
        scanner_ended_first = !made->scanning_slot.running() && made->pulling_slot.running() &&
                              made->pushing_slot.running();
    });
    made = under_test.get();
    made->start();
    ASSERT_TRUE(events.await("scan"));
    ASSERT_TRUE(clock.await_waiting(3));
    made->stop();
    EXPECT_TRUE(scanner_ended_first.load());
    EXPECT_FALSE(made->pulling_slot.running());
    EXPECT_FALSE(made->pushing_slot.running());
    EXPECT_EQ(events.count("complete_open_record"), 1u);
    EXPECT_EQ(made->scanner(), nullptr);
    EXPECT_EQ(made->running.load(), 0);
    EXPECT_FALSE(made->left_threads_behind());
    made->stop();  // a second stop changes nothing
    EXPECT_EQ(events.count("complete_open_record"), 1u);

    const std::string log = guard.log_text();
    const char* const in_order[] = {
        ":256:[daemon::ctor] Creating new daemon instance\n",
        ":8:  Scanner Started\n",
        ":8:  Pusher Started\n",
        ":8:  Puller Started\n",
    };
    std::size_t at = 0;
    for (const char* line : in_order) {
        const std::size_t found = log.find(line, at);
        ASSERT_NE(found, std::string::npos) << line;
        at = found;
    }
    for (const char* line : {":8:[daemon:continuous_scanning] Thread starting \n",
                             ":8:[daemon:continuous_scanning] Scanner thread id is: ",
                             ":8:[daemon::continuous_pushing] Thread starting \n",
                             ":8:[daemon::continuous_pushing] Pusher thread id is: ",
                             ":8:[daemon:continuous_pulling] Thread starting \n",
                             ":8:[daemon:continuous_pulling] Puller thread id is: ",
                             ":8:[daemon::continuous_scanning] Thread stopping \n",
                             ":8:[daemon:continuous_pushing] Thread stopping \n",
                             ":8:[daemon::continuous_pulling] Thread stopping \n"}) {
        EXPECT_NE(log.find(line), std::string::npos) << line;
    }
    // The id line ends in a decimal number and a line feed of its own.
    const std::size_t id = log.find("Scanner thread id is: ");
    ASSERT_NE(id, std::string::npos);
    const std::size_t digits = id + std::string("Scanner thread id is: ").size();
    const std::size_t end = log.find('\n', digits);
    ASSERT_NE(end, std::string::npos);
    EXPECT_GT(end, digits);
    EXPECT_EQ(log.find_first_not_of("0123456789", digits), end);
    EXPECT_EQ(log.substr(end, 2), "\n\n");
}

TEST_F(DaemonTest, AThreadStuckInAPassIsLeftBehindAfterTheLimitAndTheStopGoesOn) {
    settings().set_push_initial_interval(0);
    settings().set_scan_interval(3600 * second);
    stuck_pass stuck;
    pushes.otherwise = stuck.pass();
    make();
    under_test->stop_limit = std::chrono::seconds(20);
    under_test->start();
    settle("shove", 1, 2);  // the scanner and the puller sleep
    std::atomic<bool> stop_returned{false};
    std::thread stopper([&] {
        under_test->stop();
        stop_returned = true;
    });
    // Once the other two have ended, the one waiter left is the stop itself,
    // waiting on the pushing thread; 20 s later it gives up.
    for (int spin = 0; spin < 20000000 && (under_test->pulling_slot.running() || under_test->scanning_slot.running());
         ++spin) {
        std::this_thread::yield();
    }
    ASSERT_TRUE(clock.await_waiting(1));
    EXPECT_FALSE(stop_returned.load()) << "the stop did not wait for the stuck thread";
    // The waiter seen may still be the stop's wait for the pulling thread,
    // before it took its deadline for the pushing one: move on until it ends.
    const auto give_up = std::chrono::steady_clock::now() + 20s;
    while (!stop_returned.load() && std::chrono::steady_clock::now() < give_up) {
        clock.advance_seconds(20);
        std::this_thread::yield();
    }
    stopper.join();
    EXPECT_TRUE(under_test->left_threads_behind());
    EXPECT_EQ(events.count("complete_open_record"), 1u) << "the scanning thread ended, so its record is kept";
    EXPECT_NE(guard.log_text().find(":2:[daemon::stop] The pushing thread did not end within 20000 ms; leaving it behind\n"),
              std::string::npos);
    // Let the stuck pass end before the daemon goes.
    stuck.release(under_test->pushing_slot);
    EXPECT_FALSE(under_test->pushing_slot.running());
}

TEST_F(DaemonTest, WhileTheStopWaitsForAThreadItKeepsAnsweringForTheStoppingThread) {
    settings().set_push_initial_interval(0);
    settings().set_scan_interval(3600 * second);
    stuck_pass stuck;
    pushes.otherwise = stuck.pass();
    make();
    std::atomic<int> answered_for_stuck{0};
    daemon* made = under_test.get();
    under_test->answer_while_stopping([&] {
        if (!made->pulling_slot.running() && made->pushing_slot.running()) ++answered_for_stuck;
    });
    under_test->start();
    settle("shove", 1, 2);
    std::atomic<bool> returned{false};
    std::thread stopper([&] {
        under_test->stop_saving_first(std::chrono::milliseconds(100));
        returned = true;
    });
    // The clock stands still: the stuck pass ends only once the stop has
    // answered while it waited for it (as a window's text is answered).
    const auto give_up = std::chrono::steady_clock::now() + 20s;
    while (answered_for_stuck.load() == 0 && std::chrono::steady_clock::now() < give_up) std::this_thread::yield();
    EXPECT_GE(answered_for_stuck.load(), 1) << "it answered while it waited for the stuck thread";
    stuck.release(made->pushing_slot);
    stopper.join();
    EXPECT_TRUE(returned.load());
    EXPECT_FALSE(made->left_threads_behind()) << "the pass ended within the stop's limit";
}

TEST_F(DaemonTest, APushPassStuckInAWebCallDoesNotKeepTheRowsOfTheStopFromTheDisk) {
    settings().set_push_initial_interval(0);
    settings().set_scan_interval(3600 * second);
    stuck_pass stuck;
    pushes.otherwise = stuck.pass();
    daemon* made = nullptr;
    make([&] { logger::log(made->activities(), "open,1.0,,t,,2026-03-02 12:00:00,2026-03-02 12:00:09,,,,,\r\n"); });
    made = under_test.get();
    made->start();
    settle("shove", 1, 2);  // the pass is stuck; the scanner and the puller sleep
    logger::log(made->activities(), "done,1.0,,t,,2026-03-02 11:59:00,2026-03-02 12:00:00,,,,,\r\n");

    std::atomic<std::size_t> written{0};
    std::atomic<bool> returned{false};
    std::thread stopper([&] {
        written = made->stop_saving_first(std::chrono::milliseconds(2000));
        returned = true;
    });
    // The rows reach the disk while the pass still holds the pushing thread.
    const auto give_up = std::chrono::steady_clock::now() + 20s;
    std::vector<std::string> files;
    while (files.empty() && std::chrono::steady_clock::now() < give_up) {
        if (filesystem::file_exists(activities_folder())) files = filesystem::list_directory(activities_folder());
        std::this_thread::yield();
    }
    ASSERT_EQ(files.size(), 1u) << "no activity file while the push pass was stuck";
    EXPECT_TRUE(made->pushing_slot.running());
    EXPECT_FALSE(returned.load()) << "the stop waits for the stuck thread up to its limit";
    // Then the 2 s run out on the clock, and the stuck thread is left behind.
    while (!returned.load() && std::chrono::steady_clock::now() < give_up) {
        clock.advance_seconds(1);
        std::this_thread::yield();
    }
    stopper.join();
    EXPECT_EQ(written.load(), 2u);
    EXPECT_TRUE(made->left_threads_behind());
    EXPECT_EQ(made->activities().pending_rows(), 0u);
    stuck.release(made->pushing_slot);
    EXPECT_FALSE(made->pushing_slot.running());
}

}  // namespace
}  // namespace tests
}  // namespace wl

namespace wl {
namespace tests {
namespace {

TEST_F(DaemonTest, TheStopAndTheRowsWrittenAtExitAreShownOnTheConsole) {
    daemon& made = started();
    made.stop();
    made.stop();  // once only
    logger::log(made.activities(), "a,1.0,,t,,2026-03-02 12:00:00,2026-03-02 12:00:01,,,,,\r\n");
    logger::log(made.activities(), "b,1.0,,t,,2026-03-02 12:00:01,2026-03-02 12:00:02,,,,,\r\n");
    made.write_pending_rows_at_exit();
    made.write_pending_rows_at_exit();
    EXPECT_EQ(console.lines(), (std::vector<std::string>{"Stopping: the scanning, pushing and pulling threads end",
                                                         "Stopped: 2 rows written for the next upload",
                                                         "Stopped: 0 rows written for the next upload"}));
    EXPECT_EQ(made.activities().pending_rows(), 0u);
}

TEST_F(DaemonTest, AnExtensionServerThatDoesNotStartIsLoggedAndNotGivenBack) {
    int stops = 0;
    daemon::parts parts;
    parts.start_extension_server = [] { return false; };
    parts.stop_extension_server = [&] { ++stops; };
    make(nullptr, std::move(parts)).start();
    EXPECT_TRUE(under_test->scanning_slot.started()) << "the start goes on";
    under_test->stop();
    under_test->stop_extension_server();
    EXPECT_EQ(stops, 0) << "a start it did not take is not given back";
    EXPECT_NE(guard.log_text().find(":514:[websocket_server] Could not start the extension server at launch; it will be "
                                    "retried when a browser is scanned\n"),
              std::string::npos);
}

TEST_F(DaemonTest, TheExtensionServerStartIsGivenBackOnce) {
    int starts = 0;
    int stops = 0;
    daemon::parts parts;
    parts.start_extension_server = [&] { return ++starts > 0; };
    parts.stop_extension_server = [&] { ++stops; };
    make(nullptr, std::move(parts)).start();
    EXPECT_EQ(starts, 1);
    under_test->stop();
    under_test->stop_extension_server();
    under_test->stop_extension_server();
    EXPECT_EQ(stops, 1);
}

}  // namespace
}  // namespace tests
}  // namespace wl
