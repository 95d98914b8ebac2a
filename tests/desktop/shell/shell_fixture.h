#pragma once
// The world of a windowed-shell test on the fakes: the desktop (message
// loop, dialogs, notification area) and the shell's services of the test's
// own, the fake clock on a Monday at 08:00 UTC, a user at the keyboard, a
// settings object that makes no call out of the machine, a focus manager of
// the test's own, and wl::windows_ui as ui::instance(). The shell's
// InitInstance runs when the test calls start() (after it chose the sign-in
// and what the desktop refuses).

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "WLCore/config.h"
#include "WLCore/wl_time.h"
#include "desktop/shell/windows_ui.h"
#include "network/client_events.h"
#include "platform/message_loop.h"
#include "resources/resource_ids.h"
#include "support/config_guard.h"
#include "support/fake_sign_in.h"
#include "support/fakes/fake_clock.h"
#include "support/fakes/fake_console.h"
#include "support/fakes/fake_desktop.h"
#include "support/fakes/fake_idle.h"
#include "support/fakes/fake_shell.h"
#include "support/fakes/fake_stop_requests.h"
#include "support/fakes/fake_web_view.h"
#include "support/installed.h"
#include "support/recording_ui.h"
#include "support/time_zone_guard.h"
#include "tracking/focus_manager.h"

namespace wl {
namespace tests {

constexpr duration shell_second = ticks_per_second;
constexpr duration shell_minute = 60 * shell_second;
// Monday 2026-03-02 08:00:00 UTC.
constexpr time_point shell_monday_8am = 17724384000000000;

// The services first: they outlive the shell, whose destructor still
// removes its icon.
struct shell_services {
    time_zone_guard zone{"UTC0"};
    installed<fake_clock> clock{shell_monday_8am};
    installed<fake_idle> idle;
    installed<fake_console> console;
    installed<fake_stop_requests> stops;
    installed<fake_desktop> desktop;
    installed<fake_shell> system_shell;
    installed<fake_web_view> web_view;
    config_guard guard;
};

class ShellTest : public ::testing::Test, public shell_services {
public:
    ShellTest() {
        FocusManager::set_test_instance(&focus);
        config& s = settings();
        s.set_debug_log_level(0xffff);
        s.set_check_updates(false);
        s.set_url("localhost:1");
        s.set_api_url(std::string());
        s.set_sign_in_service(sign_in_service);
        s.save();
    }
    ~ShellTest() override {
        shell.finish_background_work(std::chrono::seconds(30));
        client_events::tests::discard_pending();
        FocusManager::set_test_instance(nullptr);
    }

    config& settings() { return guard.settings(); }
    bool logged(const std::string& part) const { return guard.log_text().find(part) != std::string::npos; }
    std::size_t times_logged(const std::string& part) const {
        const std::string log = guard.log_text();
        std::size_t count = 0;
        for (std::size_t at = log.find(part); at != std::string::npos; at = log.find(part, at + part.size())) ++count;
        return count;
    }

    void sign_in() {
        settings().set_account_key("account-key-0123456789abcdef");
        settings().set_data_key("data-key-0123456789abcdef");
        ASSERT_TRUE(settings().is_activated());
    }
    // InitInstance: the Assistant window and the icon; the browser
    // control's completions run (the page loads) unless told otherwise.
    void start(bool load_page = true) {
        shell.InitInstance();
        ASSERT_TRUE(shell.running());
        if (load_page) web_view.dispatch_pending();
        desktop.pump();
    }

    platform::native_window assistant() const { return desktop.find_window(IDD_ASSISTANT); }
    platform::native_window help() const { return desktop.find_window(IDD_TROUBLESHOOTING); }
    platform::notification_icon icon() const { return platform::notification_icon{assistant(), 102}; }
    std::optional<platform::headless_desktop::tray_icon_state> tray_icon() const { return desktop.tray_icon(icon()); }
    bool assistant_visible() const {
        const auto state = desktop.window(assistant());
        return state && state->visible;
    }
    // A tray menu command, as the menu delivers it.
    void choose(std::uint16_t id) {
        ASSERT_TRUE(desktop.command(assistant(), id));
        desktop.pump();
    }
    // A focus session (or timer) that the service's shared state starts now.
    void start_session(duration length, bool is_timer = false, bool strict = false) {
        FocusManager::UserGlobalState shared;
        shared.state_type = 2;
        shared.start_time_epoch = whole_seconds(current_time());
        shared.expiration = whole_seconds(current_time() + length);
        shared.is_timer = is_timer;
        shared.strict_focus = strict;
        focus.respondToUGS(shared);  // without block_apps_sites: no service call
    }

    std::shared_ptr<fake_sign_in> sign_in_service = std::make_shared<fake_sign_in>();
    FocusManager focus;
    installed_ui<windows_ui> shell;
};

}  // namespace tests
}  // namespace wl
