#include "tracking/focus_manager.h"

#include <atomic>
#include <exception>
#include <stdexcept>
#include <utility>

#include "WLCore/debug_log.h"
#include "WLCore/redaction.h"
#include "WLCore/text.h"
#include "network/web_addresses.h"
#include "tracking/grabber.h"

namespace wl {

namespace {

using WLCore::Network::API::BlockListResult;

constexpr std::uint32_t network_error = log_mask::network | log_mask::error;

// The registrable domain of the default web host: no page of the product's
// own site (the block page included) is ever blocked.
const char* const own_domain = WENDLOW_OWN_DOMAIN;

std::atomic<FocusManager*>& test_instance() {
    static std::atomic<FocusManager*> manager{nullptr};
    return manager;
}

time_point from_epoch_seconds(std::int64_t seconds) { return seconds * ticks_per_second; }

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Runs one background task's body; whatever escapes it is logged here, at
// the edge of the task's thread.
template <typename Body>
void at_task_edge(const char* tag, Body&& body) {
    try {
        body();
    } catch (const WLCore::Network::Exception& error) {
        debug_log::write(std::string(tag) + " Caught WLCore::Network::Exception: " + error.message, network_error);
    } catch (const std::exception& error) {
        debug_log::write(std::string(tag) + " Caught std::exception: " + error.what(), network_error);
    } catch (...) {
        debug_log::write(std::string(tag) + " Caught unknown exception", network_error);
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// Task slots
// ---------------------------------------------------------------------------

void FocusManager::task_slot::start(std::function<void()> work) {
    std::shared_future<void> next = std::async(std::launch::async, std::move(work)).share();
    std::shared_future<void> previous;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        previous = std::exchange(latest_, std::move(next));
    }
    // Releasing the last handle of a task waits for it; do it in the open.
    if (previous.valid()) previous.wait();
}

void FocusManager::task_slot::wait() {
    std::shared_future<void> latest;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        latest = latest_;
    }
    if (latest.valid()) latest.wait();
}

FocusManager::task_slot& FocusManager::slot(operation which) {
    switch (which) {
        case operation::start:
            return start_slot_;
        case operation::stop:
            return stop_slot_;
        case operation::refresh:
            break;
    }
    return refresh_slot_;
}

void FocusManager::wait_for(operation which) { slot(which).wait(); }

// ---------------------------------------------------------------------------
// The manager
// ---------------------------------------------------------------------------

FocusManager::FocusManager() = default;

FocusManager::~FocusManager() {
    refresh_slot_.wait();
    stop_slot_.wait();
    start_slot_.wait();
}

FocusManager& FocusManager::instance() {
    if (FocusManager* manager = test_instance().load(std::memory_order_acquire)) return *manager;
    static FocusManager manager;
    return manager;
}

void FocusManager::set_test_instance(FocusManager* manager) {
    test_instance().store(manager, std::memory_order_release);
}

void FocusManager::respondToUGS(const UserGlobalState& u) {
    debug_log::write("[FocusManager::respondToUGS] state = " + std::to_string(u.state_type), log_mask::user_interface);
    {
        std::lock_guard<std::mutex> guard(mutex_);
        is_timer_ = u.is_timer;
        strict_focus_ = u.strict_focus;
    }
    if (u.state_type == state_none) {
        lists old;
        std::lock_guard<std::mutex> guard(mutex_);
        old = exchange_lists(no_lists());
        state_ = state_none;
        start_time_.reset();
        end_time_.reset();
        return;
    }
    if (u.state_type != state_shared && u.state_type != state_running) return;

    if (!u.start_time_epoch || !u.expiration)
        throw std::out_of_range("[FocusManager::respondToUGS] user global state of type " +
                                std::to_string(u.state_type) + " without start_time_epoch or expiration");
    debug_log::write("[FocusManager::respondToUGS] startTimestamp: " + std::to_string(*u.start_time_epoch) +
                         " endTimestamp: " + std::to_string(*u.expiration),
                     log_mask::user_interface);
    {
        std::lock_guard<std::mutex> guard(mutex_);
        state_ = u.state_type;
        start_time_ = from_epoch_seconds(*u.start_time_epoch);
        end_time_ = from_epoch_seconds(*u.expiration);
    }
    if (u.block_apps_sites)
        refreshBlockList();
    else
        clearBlockLists();
}

void FocusManager::startSession(std::int32_t seconds, const nlohmann::json& options, start_callback callback) {
    debug_log::write("[FocusManager::startSession] seconds_to_focus: " + std::to_string(seconds),
                     log_mask::user_interface);
    {
        std::lock_guard<std::mutex> guard(mutex_);
        start_time_ = current_time();
        end_time_ = current_time() + static_cast<std::int64_t>(seconds) * ticks_per_second;
        const auto timer = options.is_object() ? options.find("is_timer") : options.end();
        if (options.is_object() && timer != options.end()) {
            if (timer->is_boolean()) {
                is_timer_ = timer->get<bool>();
            } else if (timer->is_string()) {
                const std::string& text = timer->get_ref<const std::string&>();
                if (text == "true") is_timer_ = true;
                if (text == "false") is_timer_ = false;
            }
        }
        strict_focus_ = false;
        state_ = state_running;
    }
    start_slot_.start([this, seconds, options, callback = std::move(callback)] {
        startSessionFor(seconds, options, callback);
    });
}

void FocusManager::startSessionFor(std::int32_t seconds, const nlohmann::json& options,
                                   const start_callback& callback) {
    at_task_edge("[FocusManager::startSessionFor]", [&] {
        const BlockListResult reply =
            WLCore::Network::API::get_blocked_list(true, seconds / 60, options, false, false);
        if (reply.blocking_enabled) take_block_lists(reply.block_apps, reply.block_list, reply.extended_domain_list);
        const UserGlobalState& u = reply.user_global_state;
        if (!u.start_time_epoch || !u.expiration)
            throw std::out_of_range("the service's state of the new session has no start_time_epoch or expiration");
        if (callback) callback(u);
        std::lock_guard<std::mutex> guard(mutex_);
        start_time_ = from_epoch_seconds(*u.start_time_epoch);
        end_time_ = from_epoch_seconds(*u.expiration);
        is_timer_ = u.is_timer;
        strict_focus_ = u.strict_focus;
    });
}

void FocusManager::stopSession() {
    debug_log::write("[FocusManager::stopSession()]", log_mask::network);
    stop_slot_.start([this] { stopSessionFor(); });
    lists old;
    std::lock_guard<std::mutex> guard(mutex_);
    block_apps_ = false;
    state_ = state_none;
    strict_focus_ = false;
    old = exchange_lists(no_lists());
    start_time_.reset();
    end_time_.reset();
}

void FocusManager::stopSessionFor() {
    at_task_edge("[FocusManager::stopSession()]", [] {
        const BlockListResult reply = WLCore::Network::API::get_blocked_list(false, 0, nlohmann::json(), true, false);
        if (!reply.blocking_enabled)
            debug_log::write("[FocusManager::stopSession()] stopFocusSession() returned false", network_error);
    });
}

void FocusManager::refreshBlockList() {
    debug_log::write("[FocusManager::refreshBlockList()]", log_mask::network);
    refresh_slot_.start([this] { refreshBlockListFor(); });
}

void FocusManager::refreshBlockListFor() {
    at_task_edge("[FocusManager::refreshBlockList]", [this] {
        BlockListResult reply = WLCore::Network::API::get_blocked_list(false, 0, nlohmann::json(), false, true);
        take_block_lists(reply.block_apps, std::move(reply.block_list), std::move(reply.extended_domain_list));
    });
}

FocusManager::lists FocusManager::exchange_lists(lists replacement) {
    lists old{std::exchange(block_list_, std::move(replacement.blocked)),
              std::exchange(extended_domain_list_, std::move(replacement.extended))};
    return old;
}

void FocusManager::take_block_lists(bool block_apps, std::vector<std::string> block_list,
                                    std::vector<std::string> extended_domain_list) {
    // Built before the mutex is taken: a long list takes a while.
    lists replacement{std::make_shared<const blocked_entries>(std::move(block_list)),
                      std::make_shared<const extended_domains>(std::move(extended_domain_list))};
    std::lock_guard<std::mutex> guard(mutex_);
    block_apps_ = block_apps;
    // The old lists come back into `replacement`, declared before the guard:
    // they are released after it.
    replacement = exchange_lists(std::move(replacement));
}

void FocusManager::clearBlockLists() {
    lists old;
    std::lock_guard<std::mutex> guard(mutex_);
    block_apps_ = false;
    old = exchange_lists(no_lists());
}

bool FocusManager::shouldBlockURL(const std::string& url, std::string& redirect) {
    std::shared_ptr<const blocked_entries> blocked;
    std::shared_ptr<const extended_domains> extended;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        if (!blocks()) return false;
        blocked = block_list_;
        extended = extended_domain_list_;
    }
    redirect.clear();
    const std::string lower = ascii_lower(url);
    const bool logged = debug_log::writes(log_mask::url_capture);
    if (logged) {
        debug_log::write("[FocusManager::shouldBlockURL] block list size = " + std::to_string(blocked->entries().size()),
                         log_mask::url_capture);
        debug_log::write("[FocusManager::shouldBlockURL] url = " + address_for_log(lower), log_mask::url_capture);
    }
    if (contains(lower, own_domain) || contains(lower, "//newtab") || contains(lower, ":newtab")) return false;

    const std::string* extended_key = extended->key_for(url, lower);
    const std::string key = extended_key ? *extended_key : grabber::get_domain(lower, true);
    if (logged)
        debug_log::write("[FocusManager::shouldBlockURL] searching block list for url = " + key, log_mask::url_capture);

    const std::string* entry = blocked->first_match(key);
    if (!entry) return false;
    debug_log::write("[FocusManager::shouldBlockURL] found match = " + *entry, log_mask::url_capture);
    debug_log::write("[FocusManager::shouldBlockURL] found match = " + key, log_mask::url_capture);
    debug_log::write("[FocusManager::shouldBlockURL] active_domain is: " + grabber::get_domain(url, false),
                     log_mask::url_capture);
    redirect = blocked_site_page_url(url);
    debug_log::write("[FocusManager::shouldBlockURL] redirect_url: " + address_for_log(redirect), log_mask::url_capture);
    return true;
}

bool FocusManager::shouldBlockApp(const std::string& name) {
    std::shared_ptr<const blocked_entries> blocked;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        if (!blocks() || !block_apps_) return false;
        blocked = block_list_;
    }
    return blocked->contains(name);
}

std::int64_t FocusManager::secondsRemaining() {
    std::optional<time_point> end;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        end = end_time_;
    }
    return end ? (*end - current_time()) / ticks_per_second : 0;
}

std::int64_t FocusManager::secondsElapsed() {
    std::optional<time_point> start;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        start = start_time_;
    }
    return start ? (current_time() - *start) / ticks_per_second : 0;
}

bool FocusManager::isStateTypeOne() { return state() == state_shared; }

std::int32_t FocusManager::state() {
    std::lock_guard<std::mutex> guard(mutex_);
    return state_;
}

bool FocusManager::is_timer() {
    std::lock_guard<std::mutex> guard(mutex_);
    return is_timer_;
}

bool FocusManager::strict_focus() {
    std::lock_guard<std::mutex> guard(mutex_);
    return strict_focus_;
}

bool FocusManager::block_apps() {
    std::lock_guard<std::mutex> guard(mutex_);
    return block_apps_;
}

std::optional<time_point> FocusManager::startTime() {
    std::lock_guard<std::mutex> guard(mutex_);
    return start_time_;
}

std::optional<time_point> FocusManager::endTime() {
    std::lock_guard<std::mutex> guard(mutex_);
    return end_time_;
}

std::vector<std::string> FocusManager::blockList() {
    std::shared_ptr<const blocked_entries> blocked;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        blocked = block_list_;
    }
    return blocked->entries();
}

std::vector<std::string> FocusManager::extendedDomainList() {
    std::shared_ptr<const extended_domains> extended;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        extended = extended_domain_list_;
    }
    return extended->entries();
}

bool FocusManager::blocking_applies() {
    std::lock_guard<std::mutex> guard(mutex_);
    return blocks();
}

bool FocusManager::block_list_empty() {
    std::lock_guard<std::mutex> guard(mutex_);
    return block_list_->empty();
}

std::vector<std::string> FocusManager::block_list() { return blockList(); }

void FocusManager::set_block_list(const std::vector<std::string>& entries) {
    std::shared_ptr<const blocked_entries> replacement = std::make_shared<const blocked_entries>(entries);
    std::lock_guard<std::mutex> guard(mutex_);
    // Swapped: the old list is released after the guard.
    block_list_.swap(replacement);
}

void FocusManager::clear_block_lists() { clearBlockLists(); }

}  // namespace wl
