// The program entry: the whole life of the process. It brings the core
// services up, settles whether it is the one client of the user's session
// (a second start hands its "wendlow://" link to the running one and ends),
// creates the UI and the daemon, runs the UI's loop until the user quits
// or the system asks the program to end (the session ending, Ctrl+C,
// SIGTERM, the console closing), then stops everything in its fixed order
// and writes the rows still waiting into an activity file, so the next
// start uploads them.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "WLCore/config.h"
#include "WLCore/crash_reporter.h"
#include "WLCore/debug_log.h"
#include "WLCore/folders.h"
#include "WLCore/self_tests.h"
#include "WLCore/wl_time.h"
#include "WLCore/windows_system.h"
#include "WLCore/wl_utf8.h"
#include "desktop/shell/windows_ui.h"
#include "desktop/ui/launch_uri_mailbox.h"
#include "desktop/tracking_view.h"
#include "network/api.h"
#include "network/process_setup.h"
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
#include "platform/known_folders.h"
#endif

namespace {

void log_always(const std::string& text) { wl::debug_log::write(text, wl::log_mask::always); }

#if defined(WENDLOW_TEST_SEAMS)
// The end-to-end test's local application-data folder (wine's known folder
// follows no environment variable; Linux's follows XDG_DATA_HOME anyway).
class test_known_folders : public wl::platform::known_folders_service {
public:
    explicit test_known_folders(wl::wide_string folder) : folder_(std::move(folder)) {}
    wl::wide_string local_application_data_folder() override { return folder_; }

private:
    wl::wide_string folder_;
};

const char* test_setting(const char* name) {
    const char* value = std::getenv(name);
    return value && *value ? value : nullptr;
}

// Test builds only: the end-to-end test points the program at the mock
// service's throw-away authority and at a data folder of its own, and gives
// the single-instance names a suffix of its run's own, so that its runs
// never meet a real client or each other.
void use_test_settings() {
    if (const char* authority = test_setting("WENDLOW_TEST_CA_FILE")) {
        wl::network::tests::set_certificate_authority_file(authority);
    }
    if (const char* suffix = test_setting("WENDLOW_TEST_INSTANCE_SUFFIX")) wl::tests::set_instance_name_suffix(suffix);
    if (const char* folder = test_setting("WENDLOW_TEST_LOCAL_APPDATA")) {
        static test_known_folders folders(wl::to_wstr(folder));
        wl::platform::service_slot<wl::platform::known_folders_service>::install(&folders);
    }
}
#endif

// libcurl's process set-up for as long as main runs, from before the first
// launch URI is handled (a sign-in by token is a web call).
struct network_for_process {
    network_for_process() { wl::network::initialise_for_process(); }
    ~network_for_process() { wl::network::clean_up_for_process(); }
    network_for_process(const network_for_process&) = delete;
    network_for_process& operator=(const network_for_process&) = delete;
};

// The end on every path.
int exit_with(int exit_code) {
    wl::close_crash_reporter();
    log_always("***** Exiting Wendlow *****\n");
    wl::platform::current_stop_requests().stopped();
    return exit_code;
}

int run(int argc, const char* const* argv) {
    wl::platform::stop_request_service& stops = wl::platform::current_stop_requests();
    // Before any other thread exists: they all inherit how stops are taken.
    stops.listen();
#if defined(WENDLOW_TEST_SEAMS)
    use_test_settings();
#endif

    wl::debug_log::open();
    wl::config& settings = wl::config::instance();
    WLCore::Network::API::install_sign_in_service();
    wl::init_crash_reporter();
    wl::tests::register_self_tests();
    wl::tests::run_self_tests();
    log_always(std::string("***** Attempting to start Wendlow v") + wl::client_version + "*****");

    const network_for_process network;
    // The UI is the windowed shell on every platform: over Win32 on Windows,
    // over the stand-ins elsewhere, which print what a user would see. A
    // launch URI may make it (a sign-in by token shows its notices); its
    // windows are made by ui::instance below.
    wl::ui::set_factory([] { return std::make_unique<wl::windows_ui>(); });
    if (wl::forward_launch_uri(argc, argv)) return exit_with(0);
    if (wl::another_instance_running()) {
        log_always("Wendlow is already running, exiting.");
        return exit_with(0);
    }
    // Rows a killed write left under a temporary name go out with the next
    // push; only the one instance may touch the activity files.
    wl::logger::recover_stranded_files();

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
    wl::create_launch_uri_mailbox();

    wl::windows_ui& ui = static_cast<wl::windows_ui&>(wl::desktop_ui::instance());
    log_always("  Gui Started");

    std::shared_ptr<wl::windows_daemon> daemon = wl::windows_daemon::instance();
    settings.set_application_start_time(wl::current_time());
    daemon->start();
    settings.set_daemon_start_time(wl::current_time());
    ui.attach_daemon(daemon);

    // After every tick the console shows what is tracked. The loop ends at
    // Quit, at the session's end or when the system asks the program to stop.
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
    wl::close_launch_uri_mailbox();

    exit_with(exit_code);
    if (left_threads_behind) {
        // A worker stuck in a call still uses the daemon: end without
        // destroying what it uses. Every file and log line is written.
        std::fflush(stdout);
        std::_Exit(exit_code);
    }
    return exit_code;
}

int guarded_run(int argc, const char* const* argv) {
    try {
        return run(argc, argv);
    } catch (const std::exception& error) {
        // A windowed program has no console to show this on: the log keeps it.
        wl::debug_log::write(std::string("[main] Caught std::exception: ") + error.what(), wl::log_mask::always);
        std::fprintf(stderr, "Wendlow: %s\n", error.what());
        return 1;
    }
}

}  // namespace

#ifdef _WIN32
int wmain(int argc, wchar_t** wide_argv) {
    wl::platform::load_libraries_from_system_folder_only();
    wl::platform::prepare_windowed_process();
    // The arguments as UTF-8, as the rest of the program reads text.
    std::vector<std::string> arguments;
    for (int i = 0; i < argc; ++i) arguments.push_back(wl::to_str(reinterpret_cast<const wl::wide_char*>(wide_argv[i])));
    std::vector<const char*> argv;
    for (const std::string& each : arguments) argv.push_back(each.c_str());
    return guarded_run(argc, argv.data());
}
#else
int main(int argc, char** argv) { return guarded_run(argc, argv); }
#endif
