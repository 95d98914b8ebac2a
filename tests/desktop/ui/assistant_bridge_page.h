#pragma once
// The Assistant page's view as the Assistant window holds it, for the
// bridge's tests, its fuzzing and its browser relay: a view of the current
// web-view service (the fake, installed by the caller) whose events go to
// the window's side of the bridge, as the window's listener forwards them.
//
//     installed<fake_web_view> web_view;
//     bridged_page_view page(shell);
//     web_view.deliver_web_message(page.address(), R"({"event":"quit"})");

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "desktop/ui/assistant_bridge.h"
#include "desktop/ui/assistant_bridge_window.h"
#include "platform/web_view.h"

namespace wl {
namespace tests {

class bridged_page_view : public platform::web_view_listener {
public:
    explicit bridged_page_view(ui& owner, const std::string& page_address = Wendlow::UI::assistant_page_address())
        : bridge(owner, [this](const resize_acknowledgement& size) { resizes.push_back(size); }, page_address) {
        platform::web_view_service& service = platform::current_web_view();
        service.create_environment("wendlow-test-profile",
                                   [this](platform::web_view_status, std::unique_ptr<platform::web_view_environment> made) {
                                       environment = std::move(made);
                                   });
        service.dispatch_pending();
        if (!environment) return;
        environment->create_view(platform::native_window{124}, *this,
                                 [this](platform::web_view_status, std::unique_ptr<platform::web_view> made) {
                                     view = std::move(made);
                                 });
        service.dispatch_pending();
        if (view) view->navigate(bridge.page_address());
    }

    const std::string& address() const { return bridge.page_address(); }

    void on_web_message(const platform::web_message& message) override { bridge.on_web_message(message); }
    void on_navigation_starting(platform::navigation_starting& navigation) override {
        bridge.on_navigation_starting(navigation);
    }
    void on_new_window_requested(platform::new_window_request& request) override {
        bridge.on_new_window_requested(request);
    }

    assistant_window_bridge bridge;
    std::vector<resize_acknowledgement> resizes;
    std::unique_ptr<platform::web_view_environment> environment;
    std::unique_ptr<platform::web_view> view;
};

}  // namespace tests
}  // namespace wl
