#pragma once
// The embedded browser that shows the Assistant page inside a window of the
// program (WebView2 on Windows): its runtime, an environment made once per
// user-data folder, and a view in a parent window with its settings, size,
// scale, navigation, scripts and web messages, and the events the page and
// the runtime raise.
//
// Everything here belongs to the UI thread: calls, completions and events.
// A call that fails at once says so in its status, and then its completion
// never runs. Otherwise the completion runs exactly once, later, from the UI
// thread's loop: the system's runtime delivers through the thread's window
// messages; a stand-in holds completions and events until the loop calls
// dispatch_pending(). Once a view has been destroyed none of its
// completions or events run any more.
//
// An exception that leaves a completion or a listener is dropped at this
// layer's edge (it cannot cross the runtime): catch and log your own.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/native_window.h"
#include "platform/service_slot.h"

namespace wl {
namespace platform {

// The outcome of a call: succeeded, failed with the system's result code (an
// HRESULT on Windows, what the log lines call "hr"), or no runtime at all.
struct web_view_status {
    enum class outcome { succeeded, failed, runtime_missing };
    outcome result = outcome::succeeded;
    std::int32_t code = 0;  // 0 when it succeeded

    bool succeeded() const { return result == outcome::succeeded; }
    bool runtime_missing() const { return result == outcome::runtime_missing; }

    static web_view_status success() { return web_view_status{}; }
    static web_view_status failure(std::int32_t code) { return web_view_status{outcome::failed, code}; }
    static web_view_status missing(std::int32_t code) { return web_view_status{outcome::runtime_missing, code}; }
};

// Result codes of this layer's own (the values of the system's codes of the
// same meaning, so that logs read the same on every platform).
namespace web_view_codes {
constexpr std::int32_t file_not_found = static_cast<std::int32_t>(0x80070002u);  // no runtime installed
constexpr std::int32_t no_interface = static_cast<std::int32_t>(0x80004002u);    // the runtime is too old for it
constexpr std::int32_t invalid_argument = static_cast<std::int32_t>(0x80070057u);
constexpr std::int32_t unexpected = static_cast<std::int32_t>(0x8000FFFFu);
}  // namespace web_view_codes

// The installed runtime, when there is one.
struct web_view_runtime {
    web_view_status status;
    std::string version;  // UTF-8; empty without a runtime

    bool available() const { return status.succeeded() && !version.empty(); }
};

// A rectangle in the parent window's client pixels.
struct web_view_bounds {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;

    friend bool operator==(const web_view_bounds& a, const web_view_bounds& b) {
        return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
    }
};

struct web_view_colour {
    std::uint8_t red = 255;
    std::uint8_t green = 255;
    std::uint8_t blue = 255;
    std::uint8_t alpha = 255;

    friend bool operator==(const web_view_colour& a, const web_view_colour& b) {
        return a.red == b.red && a.green == b.green && a.blue == b.blue && a.alpha == b.alpha;
    }
};

// The settings the program chooses; every other setting keeps the runtime's
// default.
struct web_view_settings {
    bool scripts = true;
    bool default_script_dialogs = true;
    bool web_messages = true;
};

// What the page posted (window.chrome.webview.postMessage).
struct web_message {
    std::string source;  // the address of the document that posted it
    std::string json;    // the message as JSON text
};

// A navigation of the view about to start; set cancel to stop it.
struct navigation_starting {
    std::string address;
    bool user_initiated = false;
    bool redirected = false;
    std::uint64_t navigation_id = 0;
    bool cancel = false;
};

// The outcome of a navigation; web_error_status is the runtime's number for
// what went wrong (0 unknown, 14 cancelled, ...).
struct navigation_completed {
    bool success = false;
    std::int32_t web_error_status = 0;
    std::uint64_t navigation_id = 0;
};
constexpr std::int32_t web_error_operation_cancelled = 14;

// The page asks for a new window (window.open, a link with a target). Left
// denied, nothing opens (the listener may open the address elsewhere);
// cleared, the runtime opens a pop-up browser window of its own.
struct new_window_request {
    std::string address;
    bool user_initiated = false;
    bool deny = true;
};

enum class web_view_process_failure { browser_exited, renderer_exited, renderer_unresponsive, other_process_exited };

// What a view tells its owner. The defaults do nothing and deny new windows.
class web_view_listener {
public:
    virtual ~web_view_listener() = default;
    virtual void on_web_message(const web_message&) {}
    virtual void on_navigation_starting(navigation_starting&) {}
    virtual void on_navigation_completed(const navigation_completed&) {}
    virtual void on_new_window_requested(new_window_request&) {}
    virtual void on_process_failed(web_view_process_failure) {}
    // The view's rasterization scale changed on its own (monitor scale
    // detection left on).
    virtual void on_rasterization_scale_changed(double) {}
};

// One browser view in a parent window (WebView2's controller and its core
// view as one object). Destroying it closes the view.
class web_view {
public:
    using script_added = std::function<void(web_view_status, const std::string& id)>;
    using script_executed = std::function<void(web_view_status, const std::string& result_json)>;

    virtual ~web_view() = default;

    // The view inside its parent.
    virtual web_view_status set_visible(bool visible) = 0;
    virtual web_view_status set_bounds(const web_view_bounds& bounds) = 0;
    // Scale and its detection need a runtime that has them
    // (web_view_codes::no_interface otherwise).
    virtual web_view_status set_rasterization_scale(double scale) = 0;
    virtual web_view_status set_detects_monitor_scale_changes(bool detects) = 0;
    // The colour shown where the page draws nothing (and before it loads).
    virtual web_view_status set_default_background(const web_view_colour& colour) = 0;
    // Moves the keyboard focus into the page.
    virtual web_view_status move_focus() = 0;
    // The parent window moved on the screen (pop-ups and input follow it).
    virtual web_view_status notify_parent_window_moved() = 0;

    // The page.
    virtual web_view_status apply_settings(const web_view_settings& settings) = 0;
    virtual web_view_status navigate(const std::string& address) = 0;
    // Shows an HTML document given as text (UTF-8).
    virtual web_view_status navigate_to_string(const std::string& html) = 0;
    // A script run at the creation of every later document, before the
    // page's own scripts; the completion gives the id that removes it.
    virtual web_view_status add_script_at_document_creation(const std::string& script, script_added completed) = 0;
    virtual web_view_status remove_script_at_document_creation(const std::string& id) = 0;
    // Runs a script in the current document; the completion (may be empty)
    // gives its result as JSON text ("null" when it gave none).
    virtual web_view_status execute_script(const std::string& script, script_executed completed) = 0;
    virtual web_view_status post_web_message_as_json(const std::string& json) = 0;
};

// An environment of the runtime for one user-data folder.
class web_view_environment {
public:
    using view_created = std::function<void(web_view_status, std::unique_ptr<web_view>)>;

    virtual ~web_view_environment() = default;
    // Creates a view filling nothing yet in the parent window; its events go
    // to the listener, which must outlive the view. The environment may be
    // destroyed before the completion runs.
    virtual web_view_status create_view(native_window parent, web_view_listener& listener, view_created completed) = 0;
};

class web_view_service {
public:
    using environment_created = std::function<void(web_view_status, std::unique_ptr<web_view_environment>)>;

    virtual ~web_view_service() = default;
    // The runtime installed for this user or machine (the default browser
    // folder), asked now.
    virtual web_view_runtime installed_runtime() = 0;
    // Starts making an environment whose profile lives in the folder (UTF-8).
    // Without a runtime it fails at once as runtime_missing.
    virtual web_view_status create_environment(const std::string& user_data_folder, environment_created completed) = 0;
    // Runs on the calling thread the completions and events a stand-in holds,
    // and those they lead to, and gives how many ran. The system's runtime
    // delivers its own from the message loop, so there it does nothing. The
    // UI thread's loop calls it on every pass, before it waits.
    virtual std::size_t dispatch_pending() = 0;
};

inline web_view_service& current_web_view() { return service_slot<web_view_service>::current(); }

}  // namespace platform
}  // namespace wl
