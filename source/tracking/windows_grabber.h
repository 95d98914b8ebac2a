#pragma once
// The grabber over the platform's "foreground window and identity" service
// (platform/foreground_window.h): the window manager, process-status
// functions, version resources, session query and WMI on Windows; X11,
// /proc and the system's files on Linux.

#include <memory>
#include <string>

#include "platform/foreground_window.h"
#include "tracking/grabber.h"

namespace wl {

class windows_grabber : public grabber {
public:
    // Over config::instance() with the platform's capture-method factory.
    windows_grabber();
    explicit windows_grabber(config& settings);
    // With another factory (tests give one that makes scripted methods).
    windows_grabber(config& settings, std::unique_ptr<extended_info_grabber_factory> factory);
    ~windows_grabber() override;

    std::string active_process_id() override;
    std::string active_process_name_wmi() override;
    std::string active_process_name() override;
    std::string active_process_path() override;
    std::string get_file_version() override;
    std::string active_window_title() override;
    std::string user_name() override;
    std::string computer_name() override;
    std::string computer_manufacturer() override;
    std::string computer_system_type() override;
    std::string computer_model() override;
    std::string os_version() override;

private:
    // The look at the window in front that this question answers from: the
    // scan's snapshot while one is held, else a new one.
    const platform::foreground_sample& sample();
    // A window host in front: the process of the content it shows.
    void follow_window_host(platform::foreground_sample& sample);
    std::string machine_text(platform::machine_fact fact, const char* fallback);

    // The service this grabber started (the one installed at construction).
    platform::foreground_window_service& service_;
    platform::foreground_sample sample_;
    std::uint64_t sample_scan_ = 0;
};

}  // namespace wl
