#pragma once
// The Assistant window's side of the page bridge, apart from any window: the
// window hands it what its web view raises and does what it decides.
//
//   - A web message counts only when the document that posted it is the
//     cached page itself; it is logged without its secrets, then a
//     "resize_frame_ready" goes back to the window (its resize protocol)
//     and every other message to Wendlow::UI::Assistant.
//   - The view never leaves the cached page: any other navigation is
//     cancelled and any new window denied; an http or https address goes to
//     the user's browser instead, through the core's checked ux_open_url.
//     The one exception is the document the window itself shows from text
//     (its load-error page), announced beforehand.
//
// UI thread only, as the web view's events are.
//
//     assistant_window_bridge bridge(ui, [this](const resize_acknowledgement& size) { ... });
//     listener.on_web_message          -> bridge.on_web_message(message)
//     listener.on_navigation_starting  -> bridge.on_navigation_starting(navigation)
//     listener.on_new_window_requested -> bridge.on_new_window_requested(request)
//     view.navigate(bridge.page_address());
//     view.add_script_at_document_creation(Wendlow::UI::assistant_bootstrap_script(), ...);

#include <cstdint>
#include <functional>
#include <string>

#include "platform/web_view.h"

namespace wl {

class ui;

// The page's answer to a resize: its inner size in device pixels (0 for a
// member that is missing or no 32-bit integer).
struct resize_acknowledgement {
    std::int32_t width = 0;
    std::int32_t height = 0;
};

class assistant_window_bridge {
public:
    using resize_handler = std::function<void(const resize_acknowledgement&)>;

    // The bridge between `owner` and the page at `page_address` (a "file:"
    // address; the cached page's by default).
    assistant_window_bridge(ui& owner, resize_handler on_resize);
    assistant_window_bridge(ui& owner, resize_handler on_resize, std::string page_address);

    // Where the view shows the page.
    const std::string& page_address() const { return page_address_; }
    // Whether an address names the page itself (its fragment aside; letters
    // escaped or not, a drive letter in either case).
    bool is_page_address(const std::string& address) const;

    void on_web_message(const platform::web_message& message);
    void on_navigation_starting(platform::navigation_starting& navigation);
    void on_new_window_requested(platform::new_window_request& request);

    // The window is about to show a document from text: the next navigation
    // to a document without an address of its own ("about:blank" or a
    // "data:" address) goes ahead, once.
    void expect_document_from_text() { document_from_text_expected_ = true; }

private:
    // Cancelled or denied: a web address opens in the user's browser.
    void keep_out(const std::string& address, const char* what);

    ui& owner_;
    resize_handler on_resize_;
    std::string page_address_;
    std::string page_key_;  // page_address_ as is_page_address compares it
    bool document_from_text_expected_ = false;
};

}  // namespace wl
