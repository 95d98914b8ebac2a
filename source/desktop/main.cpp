// The program entry: the whole life of the process. It brings the core
// services up, creates the UI and the daemon, runs the UI's loop until the
// system asks the program to end (Ctrl+C, SIGTERM, the console closing),
// then stops everything in its fixed order and writes the rows still
// waiting into an activity file, so the next start uploads them.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>

#include "WLCore/config.h"
#include "WLCore/crash_reporter.h"
#include "WLCore/debug_log.h"
#include "WLCore/folders.h"
#include "WLCore/self_tests.h"
#include "WLCore/wl_time.h"
#include "WLCore/windows_system.h"
#include "desktop/headless_ui.h"
#include "desktop/tracking_view.h"
#include "network/api.h"
#include "tracking/daemon.h"
#include "tracking/logger.h"
#include "tracking/self_test_suite.h"
#include "ui_core/ui.h"
#include "platform/console.h"
#include "platform/library_search.h"
#include "platform/process_start.h"
#include "platform/stop_requests.h"
#include "platform/version.h"

#if defined(WENDLOW_TEST_SEAMS)
#include "network/request.h"
#endif

namespace {

void log_always(const std::string& text) { wl::debug_log::write(text, wl::log_mask::always); }

#if defined(WENDLOW_TEST_SEAMS)
// Test builds only: the end-to-end test points the program at the mock
// service's throw-away authority.
void trust_test_authority() {
    const char* authority = std::getenv("WENDLOW_TEST_CA_FILE");
    if (authority && *authority) wl::network::tests::set_certificate_authority_file(authority);
}
#endif

int run() {
    wl::platform::stop_request_service& stops = wl::platform::current_stop_requests();
    // Before any other thread exists: they all inherit how stops are taken.
    stops.listen();
#if defined(WENDLOW_TEST_SEAMS)
    trust_test_authority();
#endif

    wl::debug_log::open();
    wl::config& settings = wl::config::instance();
    WLCore::Network::API::install_sign_in_service();
    wl::init_crash_reporter();
    wl::tests::register_self_tests();
    wl::tests::run_self_tests();
    // Rows a killed write left under a temporary name go out with the next push.
    wl::logger::recover_stranded_files();
    log_always(std::string("***** Attempting to start Wendlow v") + wl::client_version + "*****");

    wl::start_crash_reporter_session();
    log_always("***** Starting Wendlow *****");
    log_always("Temp Path: " + wl::windows_system::get_temp_path());
    log_always("Config Path: " + wl::data_folder());
    // Through the console service: UTF-8 paths show right on any console.
    wl::platform::console_service& console = wl::platform::current_console();
    console.write_line(std::string("Wendlow v") + wl::client_version + " (" +
                       wl::time_to_api_string(wl::current_time()) + ")");
    console.write_line("Config Path: " + wl::data_folder());
    console.write_line("Debug log: " + wl::debug_log_path());

    // Without a windowed shell the UI is the headless UI, which runs the UI
    // tick and prints what a user would see to the terminal.
    wl::ui::set_factory([] { return std::make_unique<wl::headless_ui>(); });
    wl::headless_ui& ui = static_cast<wl::headless_ui&>(wl::desktop_ui::instance());
    log_always("  Gui Started");

    std::shared_ptr<wl::windows_daemon> daemon = wl::windows_daemon::instance();
    settings.set_application_start_time(wl::current_time());
    daemon->start();
    settings.set_daemon_start_time(wl::current_time());
    ui.attach_daemon(daemon);

    // After every tick the terminal shows what is tracked. The loop ends
    // when the system asks the program to stop.
    wl::tracking_view view(settings, daemon->activities());
    ui.show_after_each_tick([&view] { view.refresh(); });
    const int exit_code = ui.run();
    ui.show_after_each_tick(nullptr);
    if (stops.requested()) log_always("[main] Stop requested (" + stops.reason() + ")");

    log_always("  Gui Stopped\n");
    daemon->stop();
    daemon->stop_extension_server();
    daemon->write_pending_rows_at_exit();
    wl::end_crash_reporter_session();
    // A page download or an installer still under way is waited for as a
    // worker thread is.
    const bool left_threads_behind = !ui.finish_background_work(daemon->stop_limit) || daemon->left_threads_behind();
    if (!left_threads_behind) daemon.reset();

    wl::close_crash_reporter();
    log_always("***** Exiting Wendlow *****\n");
    stops.stopped();
    if (left_threads_behind) {
        // A worker stuck in a call still uses the daemon: end without
        // destroying what it uses. Every file and log line is written.
        std::fflush(stdout);
        std::_Exit(exit_code);
    }
    return exit_code;
}

int guarded_run() {
    try {
        return run();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "Wendlow: %s\n", error.what());
        return 1;
    }
}

}  // namespace

#ifdef _WIN32
int wmain(int, wchar_t**) {
    wl::platform::load_libraries_from_system_folder_only();
    wl::platform::prepare_windowed_process();
    return guarded_run();
}
#else
int main() { return guarded_run(); }
#endif
