#include "platform/web_view_recording.h"

#include <algorithm>
#include <deque>

namespace wl {
namespace platform {

namespace {

// Completions that lead to completions end here: a page whose script answer
// runs another script forever cannot hold the UI thread.
constexpr std::size_t dispatch_limit = 10000;

}  // namespace

struct recording_web_view_service::state {
    struct view_entry {
        recorded_web_view record;
        web_view_listener* listener = nullptr;
    };

    printer show;
    web_view_runtime runtime{web_view_status::success(), "stand-in"};
    answer environment_answer;
    answer view_answer;
    answer registration_answer;
    script_answer scripts;
    navigation_completed navigation_outcome{true, 0, 0};
    std::deque<std::function<void()>> pending;
    std::vector<std::string> folders;
    std::vector<std::shared_ptr<view_entry>> views;
    std::uint64_t next_navigation = 1;
    std::uint64_t next_script = 1;
    std::size_t dropped = 0;

    template <class Call>
    void guarded(Call&& call) {
        try {
            call();
        } catch (...) {
            ++dropped;
        }
    }

    std::shared_ptr<view_entry> open_view() const {
        for (auto entry = views.rbegin(); entry != views.rend(); ++entry) {
            if (!(*entry)->record.closed) return *entry;
        }
        return nullptr;
    }

    // Starting, then (unless cancelled) showing and completing; gives
    // whether the navigation went ahead.
    bool navigate(const std::shared_ptr<view_entry>& entry, const std::string& address, bool user_initiated,
                  const std::string& shown) {
        navigation_starting starting;
        starting.address = address;
        starting.user_initiated = user_initiated;
        starting.navigation_id = next_navigation++;
        guarded([&] { entry->listener->on_navigation_starting(starting); });
        if (entry->record.closed) return false;
        navigation_completed done = navigation_outcome;
        done.navigation_id = starting.navigation_id;
        if (starting.cancel) {
            done.success = false;
            done.web_error_status = web_error_operation_cancelled;
        } else if (done.success && show) {
            show("Assistant: showing " + shown);
        }
        guarded([&] { entry->listener->on_navigation_completed(done); });
        return !starting.cancel;
    }
};

class recording_web_view_service::recorded_view : public web_view {
public:
    recorded_view(std::shared_ptr<state> shared, std::shared_ptr<state::view_entry> entry)
        : state_(std::move(shared)), entry_(std::move(entry)) {}
    ~recorded_view() override { entry_->record.closed = true; }

    web_view_status set_visible(bool visible) override {
        entry_->record.visible = visible;
        return web_view_status::success();
    }
    web_view_status set_bounds(const web_view_bounds& bounds) override {
        entry_->record.bounds = bounds;
        return web_view_status::success();
    }
    web_view_status set_rasterization_scale(double scale) override {
        if (!(scale > 0)) return web_view_status::failure(web_view_codes::invalid_argument);
        entry_->record.rasterization_scale = scale;
        return web_view_status::success();
    }
    web_view_status set_detects_monitor_scale_changes(bool detects) override {
        entry_->record.detects_monitor_scale_changes = detects;
        return web_view_status::success();
    }
    web_view_status set_default_background(const web_view_colour& colour) override {
        entry_->record.background = colour;
        return web_view_status::success();
    }
    web_view_status move_focus() override {
        ++entry_->record.focus_moves;
        return web_view_status::success();
    }
    web_view_status notify_parent_window_moved() override {
        ++entry_->record.parent_moves;
        return web_view_status::success();
    }

    web_view_status apply_settings(const web_view_settings& settings) override {
        entry_->record.settings = settings;
        ++entry_->record.settings_applied;
        return web_view_status::success();
    }
    web_view_status navigate(const std::string& address) override {
        entry_->record.navigations.push_back(address);
        later([address](state& shared, const std::shared_ptr<state::view_entry>& entry) {
            shared.navigate(entry, address, false, address);
        });
        return web_view_status::success();
    }
    web_view_status navigate_to_string(const std::string& html) override {
        entry_->record.documents_from_text.push_back(html);
        later([](state& shared, const std::shared_ptr<state::view_entry>& entry) {
            shared.navigate(entry, "about:blank", false, "a page given as text");
        });
        return web_view_status::success();
    }
    web_view_status add_script_at_document_creation(const std::string& script, script_added completed) override {
        const answer given = state_->registration_answer;
        if (!given.at_once.succeeded()) return given.at_once;
        later([script, completed, given](state& shared, const std::shared_ptr<state::view_entry>& entry) {
            std::string id;
            if (given.on_completion.succeeded()) {
                id = "script-" + std::to_string(shared.next_script++);
                entry->record.document_scripts.push_back({id, script});
            }
            if (completed) shared.guarded([&] { completed(given.on_completion, id); });
        });
        return web_view_status::success();
    }
    web_view_status remove_script_at_document_creation(const std::string& id) override {
        auto& scripts = entry_->record.document_scripts;
        scripts.erase(std::remove_if(scripts.begin(), scripts.end(),
                                     [&](const recorded_web_view::document_script& held) { return held.id == id; }),
                      scripts.end());
        entry_->record.removed_script_ids.push_back(id);
        return web_view_status::success();
    }
    web_view_status execute_script(const std::string& script, script_executed completed) override {
        entry_->record.executed_scripts.push_back(script);
        later([script, completed](state& shared, const std::shared_ptr<state::view_entry>&) {
            std::pair<web_view_status, std::string> result{web_view_status::success(), "null"};
            if (shared.scripts) shared.guarded([&] { result = shared.scripts(script); });
            if (completed) shared.guarded([&] { completed(result.first, result.second); });
        });
        return web_view_status::success();
    }
    web_view_status post_web_message_as_json(const std::string& json) override {
        entry_->record.posted_messages.push_back(json);
        return web_view_status::success();
    }

private:
    // Held until the loop dispatches; dropped when the view is gone by then.
    template <class Work>
    void later(Work work) {
        std::weak_ptr<state> weak = state_;
        std::shared_ptr<state::view_entry> entry = entry_;
        state_->pending.push_back([weak, entry, work] {
            const std::shared_ptr<state> shared = weak.lock();
            if (shared && !entry->record.closed) work(*shared, entry);
        });
    }

    std::shared_ptr<state> state_;
    std::shared_ptr<state::view_entry> entry_;
};

class recording_web_view_service::recorded_environment : public web_view_environment {
public:
    explicit recorded_environment(std::shared_ptr<state> shared) : state_(std::move(shared)) {}

    web_view_status create_view(native_window parent, web_view_listener& listener, view_created completed) override {
        const answer given = state_->view_answer;
        if (!given.at_once.succeeded()) return given.at_once;
        std::weak_ptr<state> weak = state_;
        web_view_listener* target = &listener;
        state_->pending.push_back([weak, parent, target, completed, given] {
            const std::shared_ptr<state> shared = weak.lock();
            if (!shared) return;
            std::unique_ptr<web_view> created;
            if (given.on_completion.succeeded()) {
                auto entry = std::make_shared<state::view_entry>();
                entry->record.parent = parent;
                entry->listener = target;
                shared->views.push_back(entry);
                created.reset(new recorded_view(shared, entry));
            }
            if (completed) shared->guarded([&] { completed(given.on_completion, std::move(created)); });
        });
        return web_view_status::success();
    }

private:
    std::shared_ptr<state> state_;
};

recording_web_view_service::recording_web_view_service(printer show) : state_(std::make_shared<state>()) {
    state_->show = std::move(show);
}

recording_web_view_service::~recording_web_view_service() = default;

web_view_runtime recording_web_view_service::installed_runtime() { return state_->runtime; }

web_view_status recording_web_view_service::create_environment(const std::string& user_data_folder,
                                                                environment_created completed) {
    state_->folders.push_back(user_data_folder);
    if (!state_->runtime.available()) {
        return state_->runtime.status.succeeded() ? web_view_status::missing(web_view_codes::file_not_found)
                                                  : state_->runtime.status;
    }
    const answer given = state_->environment_answer;
    if (!given.at_once.succeeded()) return given.at_once;
    std::weak_ptr<state> weak = state_;
    state_->pending.push_back([weak, completed, given] {
        const std::shared_ptr<state> shared = weak.lock();
        if (!shared) return;
        std::unique_ptr<web_view_environment> created;
        if (given.on_completion.succeeded()) created.reset(new recorded_environment(shared));
        if (completed) shared->guarded([&] { completed(given.on_completion, std::move(created)); });
    });
    return web_view_status::success();
}

std::size_t recording_web_view_service::dispatch_pending() {
    std::size_t ran = 0;
    while (!state_->pending.empty() && ran < dispatch_limit) {
        std::function<void()> next = std::move(state_->pending.front());
        state_->pending.pop_front();
        next();
        ++ran;
    }
    return ran;
}

void recording_web_view_service::set_runtime(const web_view_runtime& runtime) { state_->runtime = runtime; }
void recording_web_view_service::set_environment_answer(const answer& given) { state_->environment_answer = given; }
void recording_web_view_service::set_view_answer(const answer& given) { state_->view_answer = given; }
void recording_web_view_service::set_script_registration_answer(const answer& given) {
    state_->registration_answer = given;
}
void recording_web_view_service::set_script_answer(script_answer given) { state_->scripts = std::move(given); }
void recording_web_view_service::set_navigation_outcome(const navigation_completed& outcome) {
    state_->navigation_outcome = outcome;
}

bool recording_web_view_service::deliver_web_message(const std::string& source, const std::string& json) {
    const auto entry = state_->open_view();
    if (!entry) return false;
    const web_message message{source, json};
    state_->guarded([&] { entry->listener->on_web_message(message); });
    return true;
}

bool recording_web_view_service::page_navigates(const std::string& address, bool user_initiated) {
    const auto entry = state_->open_view();
    return entry && state_->navigate(entry, address, user_initiated, address);
}

bool recording_web_view_service::request_new_window(const std::string& address, bool user_initiated) {
    const auto entry = state_->open_view();
    if (!entry) return true;
    new_window_request request;
    request.address = address;
    request.user_initiated = user_initiated;
    state_->guarded([&] { entry->listener->on_new_window_requested(request); });
    entry->record.new_windows.push_back({address, request.deny});
    return request.deny;
}

bool recording_web_view_service::fail_process(web_view_process_failure kind) {
    const auto entry = state_->open_view();
    if (!entry) return false;
    state_->guarded([&] { entry->listener->on_process_failed(kind); });
    return true;
}

bool recording_web_view_service::change_rasterization_scale(double scale) {
    const auto entry = state_->open_view();
    if (!entry) return false;
    entry->record.rasterization_scale = scale;
    state_->guarded([&] { entry->listener->on_rasterization_scale_changed(scale); });
    return true;
}

std::size_t recording_web_view_service::pending() const { return state_->pending.size(); }
std::vector<std::string> recording_web_view_service::user_data_folders() const { return state_->folders; }
std::size_t recording_web_view_service::views_created() const { return state_->views.size(); }
bool recording_web_view_service::has_open_view() const { return state_->open_view() != nullptr; }
recorded_web_view recording_web_view_service::view() const {
    return state_->views.empty() ? recorded_web_view() : state_->views.back()->record;
}
std::size_t recording_web_view_service::dropped_exceptions() const { return state_->dropped; }

}  // namespace platform
}  // namespace wl
