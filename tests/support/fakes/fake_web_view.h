#pragma once
// The web view for tests: the recording stand-in, installed for a scope.
// Nothing runs until the test dispatches; the page's side (messages,
// navigations, new windows, a failed process) is raised through the driver.
//
//     wl::tests::installed<wl::tests::fake_web_view> web_view;
//     web_view.set_runtime({{}, ""});              // no runtime installed
//     ... the program creates its view ...
//     web_view.dispatch_pending();
//     web_view.deliver_web_message("file:///C:/cache/wlx.html", R"({"event":"quit"})");
//     web_view.view().executed_scripts ...

#include <string>
#include <vector>

#include "platform/web_view.h"
#include "platform/web_view_recording.h"

namespace wl {
namespace tests {

class fake_web_view : public platform::recording_web_view_service {
public:
    using service = platform::web_view_service;

    fake_web_view() : recording_web_view_service([this](const std::string& line) { shown_.push_back(line); }) {}

    // The lines the Linux stand-in would have printed.
    const std::vector<std::string>& shown() const { return shown_; }

private:
    std::vector<std::string> shown_;
};

}  // namespace tests
}  // namespace wl
