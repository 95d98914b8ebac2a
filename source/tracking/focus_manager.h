#pragma once
// The client's one focus session: its state, its two block lists and its
// timing, and the two blocking questions the tracking engine asks while it
// samples (is this address blocked, is this application blocked).
//
// A session is started and stopped locally at once and confirmed with the
// service by background tasks; the user's shared focus state (the user
// global state) replaces it whenever the UI applies one. Each of the three
// server operations (start, stop, refresh) keeps the handle of its latest
// task in a slot: storing the next one waits until the previous task of the
// same operation has finished.
//
// Every field is guarded by the manager's one mutex; no operation holds it
// while it calls the service, logs or runs a callback. The lists are kept
// in the form the blocking questions use (block_lists.h), built once per
// change outside the mutex and shared read-only: a question takes them
// under the mutex without copying a list.
//
// The manager is the program's block-list view (block_list_view.h): the
// window-title unblock rule reaches instance() through it.

#include <cstdint>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "WLCore/wl_time.h"
#include "network/api.h"
#include "tracking/block_list_view.h"
#include "tracking/block_lists.h"

namespace wl {

class FocusManager : public block_list_view {
public:
    using UserGlobalState = WLCore::Network::API::UserGlobalState;
    // Called on the start task's thread with the service's state of the new
    // session. It must not start another session: that would wait for the
    // very task it runs on.
    using start_callback = std::function<void(const UserGlobalState&)>;

    // 0 no session; 1 and 2 a running session that blocks. 2 comes from a
    // locally started session or a user global state of type 2, 1 only from
    // a user global state of type 1.
    static constexpr std::int32_t state_none = 0;
    static constexpr std::int32_t state_shared = 1;
    static constexpr std::int32_t state_running = 2;

    // The background operations, one task slot each.
    enum class operation { start, stop, refresh };

    FocusManager();
    // Waits for the tasks still running.
    ~FocusManager() override;

    FocusManager(const FocusManager&) = delete;
    FocusManager& operator=(const FocusManager&) = delete;

    // The process-wide manager (created on first use), or the test instance.
    static FocusManager& instance();
    // Makes instance() answer `manager` (nullptr: the process-wide one again).
    static void set_test_instance(FocusManager* manager);

    // Applies the service's focus state. Throws std::out_of_range (after
    // taking is_timer and strict_focus) for a running state without both its
    // start and its expiration.
    void respondToUGS(const UserGlobalState& user_global_state);

    // Starts a local session of `seconds` at once and asks the service to
    // start it. `options` goes to the service as the session's options; its
    // member "is_timer" (the text "true"/"false" or a boolean) is read here.
    void startSession(std::int32_t seconds, const nlohmann::json& options, start_callback callback = nullptr);
    // Ends the session at once and tells the service in the background.
    void stopSession();
    // Reloads block_apps and both lists from the service in the background.
    void refreshBlockList();
    // Clears block_apps and both lists.
    void clearBlockLists();

    // True when the address is blocked in the running session; `redirect`
    // then holds the block page's address. Outside a session `redirect` is
    // left as it was.
    bool shouldBlockURL(const std::string& url, std::string& redirect);
    // True when the running session blocks applications and `name` is an
    // entry of the block list (compared byte for byte).
    bool shouldBlockApp(const std::string& name);

    // Whole seconds to the session's end (negative once it has passed) and
    // since its start; 0 without an end or a start.
    std::int64_t secondsRemaining();
    std::int64_t secondsElapsed();
    bool isStateTypeOne();

    // Readers, each under the mutex.
    std::int32_t state();
    bool is_timer();
    bool strict_focus();
    bool block_apps();
    std::optional<time_point> startTime();
    std::optional<time_point> endTime();
    std::vector<std::string> blockList();
    std::vector<std::string> extendedDomainList();

    // The block-list view: state 1 or 2; whether the block list is empty; a
    // copy of the block list; the block list replaced as a whole;
    // clearBlockLists.
    bool blocking_applies() override;
    bool block_list_empty() override;
    std::vector<std::string> block_list() override;
    void set_block_list(const std::vector<std::string>& entries) override;
    void clear_block_lists() override;

    // Waits until the latest task of the operation has finished (at once
    // when there is none). Its failures were logged on its own thread.
    void wait_for(operation which);

private:
    // The handle of the latest task of one operation.
    class task_slot {
    public:
        // Runs `work` on a thread of its own and stores its handle; the
        // previous handle is released afterwards, waiting for its task.
        void start(std::function<void()> work);
        void wait();

    private:
        std::mutex mutex_;
        std::shared_future<void> latest_;
    };

    void startSessionFor(std::int32_t seconds, const nlohmann::json& options, const start_callback& callback);
    void stopSessionFor();
    void refreshBlockListFor();
    // Takes the service's lists (and block_apps).
    void take_block_lists(bool block_apps, std::vector<std::string> block_list,
                          std::vector<std::string> extended_domain_list);
    // With the mutex held: puts in new lists and hands back the old ones,
    // for the caller to release once the mutex is free.
    struct lists {
        std::shared_ptr<const blocked_entries> blocked;
        std::shared_ptr<const extended_domains> extended;
    };
    lists exchange_lists(lists replacement);
    static lists no_lists() { return {blocked_entries::none(), extended_domains::none()}; }
    task_slot& slot(operation which);
    // With the mutex held: the session is in a state that blocks.
    bool blocks() const { return state_ == state_running || state_ == state_shared; }

    std::mutex mutex_;
    std::int32_t state_ = state_none;
    bool block_apps_ = false;
    std::optional<time_point> start_time_;
    std::optional<time_point> end_time_;
    bool is_timer_ = false;
    bool strict_focus_ = false;
    std::shared_ptr<const blocked_entries> block_list_ = blocked_entries::none();
    std::shared_ptr<const extended_domains> extended_domain_list_ = extended_domains::none();

    // Last members: destroyed first, waiting for the tasks that use the rest.
    task_slot start_slot_;
    task_slot stop_slot_;
    task_slot refresh_slot_;
};

}  // namespace wl
