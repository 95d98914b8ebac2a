#pragma once
// A web view that records instead of showing: the Linux stand-in for the
// system's browser control (there is none), which keeps what the program did
// to each view (addresses, document scripts, scripts run, messages posted,
// size, scale, settings) and holds every completion and event until
// dispatch_pending(), as the real runtime delivers them from the loop. A
// navigation that goes ahead is "shown" as one line through the printer the
// owner gives. The test fake (tests/support/fakes/fake_web_view.h) is built
// on it and drives the page's side through the operations below.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/web_view.h"

namespace wl {
namespace platform {

// What the program did to one view.
struct recorded_web_view {
    struct document_script {
        std::string id;
        std::string script;
    };
    struct new_window {
        std::string address;
        bool denied = true;
    };

    native_window parent;
    bool closed = false;
    bool visible = true;
    web_view_bounds bounds;
    double rasterization_scale = 1.0;
    bool detects_monitor_scale_changes = true;
    web_view_colour background;
    web_view_settings settings;
    int settings_applied = 0;
    int focus_moves = 0;
    int parent_moves = 0;
    std::vector<std::string> navigations;          // addresses the program navigated to, in order
    std::vector<std::string> documents_from_text;  // documents the program showed from text
    std::vector<document_script> document_scripts;  // registered and not removed, in order
    std::vector<std::string> removed_script_ids;
    std::vector<std::string> executed_scripts;
    std::vector<std::string> posted_messages;
    std::vector<new_window> new_windows;  // the page's requests and the listener's answers
};

class recording_web_view_service : public web_view_service {
public:
    // The answer a call gives at once, and the one its completion gives.
    struct answer {
        web_view_status at_once;
        web_view_status on_completion;
    };
    using script_answer = std::function<std::pair<web_view_status, std::string>(const std::string& script)>;
    using printer = std::function<void(const std::string& line)>;

    explicit recording_web_view_service(printer show = printer());
    ~recording_web_view_service() override;
    recording_web_view_service(const recording_web_view_service&) = delete;
    recording_web_view_service& operator=(const recording_web_view_service&) = delete;

    web_view_runtime installed_runtime() override;
    web_view_status create_environment(const std::string& user_data_folder, environment_created completed) override;
    std::size_t dispatch_pending() override;

    // Answers; everything succeeds unless set. A runtime that is not
    // available makes environments fail at once as runtime_missing.
    void set_runtime(const web_view_runtime& runtime);
    void set_environment_answer(const answer& given);
    void set_view_answer(const answer& given);
    void set_script_registration_answer(const answer& given);
    // The completion of each executed script (success and "null" unless set).
    void set_script_answer(script_answer given);
    // How the program's navigations end when nobody cancels them.
    void set_navigation_outcome(const navigation_completed& outcome);

    // The page's and the runtime's side, raised at once at the latest open
    // view; false (or nothing) when there is none.
    bool deliver_web_message(const std::string& source, const std::string& json);
    // A navigation the page starts (a link, a script): gives whether it went
    // ahead; one that goes ahead completes as set_navigation_outcome says.
    bool page_navigates(const std::string& address, bool user_initiated = true);
    // Gives whether the listener denied the window.
    bool request_new_window(const std::string& address, bool user_initiated = true);
    bool fail_process(web_view_process_failure kind);
    bool change_rasterization_scale(double scale);

    // What the program did.
    std::size_t pending() const;
    std::vector<std::string> user_data_folders() const;  // one per environment asked for
    std::size_t views_created() const;
    bool has_open_view() const;
    recorded_web_view view() const;  // the latest view (an empty record before any)
    // Exceptions that left the program's completions and listeners.
    std::size_t dropped_exceptions() const;

private:
    struct state;
    class recorded_environment;
    class recorded_view;
    std::shared_ptr<state> state_;
};

}  // namespace platform
}  // namespace wl
