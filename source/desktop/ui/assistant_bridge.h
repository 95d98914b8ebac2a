#pragma once
// The Assistant page's half of the program: what the page asks for in its
// web messages (each a JSON object whose "event" names it), the page's own
// requests to the service, and the document-creation script that hands the
// page its credentials and the sound setting before its own scripts run.
// Everything the program sends back travels as scripts through
// ui::send_js.
//
// The window side (assistant_bridge_window.h) receives the messages, checks
// where they come from, logs them and hands them here; it also installs the
// bootstrap script. All of this runs on the UI thread, except the page's
// requests, which run on a task of their own.

#include <chrono>
#include <string>

#include <nlohmann/json.hpp>

namespace Wendlow {
namespace UI {

class Assistant {
public:
    Assistant() = delete;

    // One page message, on the UI thread. `page_ready` is the UI's page
    // flag, set by "assistant_ready". A JSON-library failure while the
    // message is read (no "event", a member of the wrong kind) is logged
    // and the message dropped, with the steps already taken kept; any other
    // exception leaves for the window's handler.
    static void on_respond_to_webview_events(bool& page_ready, nlohmann::json message);

    // The body of an "ajax_post" task: the page's request to the service,
    // the reply handed to the page's callback, then the user global state
    // pulled. Never throws.
    static void run_ajax_post(const nlohmann::json& message);

    // Waits at most `limit` for the latest page request's task, then lets
    // go of its handle; false when it still runs. The program's exit calls
    // it (through desktop_ui::finish_background_work) before the objects the
    // task uses go.
    static bool finish_requests(std::chrono::milliseconds limit);

    // True for a name the program may call in the page: an identifier path
    // ("onReply", "WLX.client.done_2"), never script text.
    static bool is_callback_name(const std::string& name);

    // A script sent to the page as the debug log may show it: the reply that
    // a page callback receives (from the service, or the proxy answer) is
    // left out, the name kept; every other script as it is.
    static std::string script_for_log(const std::string& script);
};

// The cached page's file (assistant_cache_folder + "/wlx.html", "/"
// separators) and its address as the browser names it (a "file:" URL).
std::string assistant_page_file();
std::string assistant_page_address();
std::string file_address_of(const std::string& path);

// The document-creation script from the current settings: every object the
// page stores in window.WLDATA carries the data key (analytic_api_key) and
// the sound setting (ui_sounds_on), but only in the top frame of the cached
// page itself; any other document or frame gets nothing.
std::string assistant_bootstrap_script();

}  // namespace UI
}  // namespace Wendlow
