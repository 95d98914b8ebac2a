// The program entry. For now it brings up the core services in their start
// order: the debug log, the settings object, the crash reporter and the
// built-in self-tests, reports where the client keeps its files and creates
// the UI object.
#include <cstdio>
#include <exception>
#include <string>

#include "WLCore/config.h"
#include "WLCore/crash_reporter.h"
#include "WLCore/debug_log.h"
#include "WLCore/folders.h"
#include "WLCore/self_tests.h"
#include "WLCore/wl_time.h"
#include "WLCore/windows_system.h"
#include "network/api.h"
#include "tracking/logger.h"
#include "tracking/self_test_suite.h"
#include "ui_core/ui.h"
#include "platform/version.h"

namespace {

int run() {
    wl::debug_log::open();
    wl::config::instance();
    WLCore::Network::API::install_sign_in_service();
    wl::init_crash_reporter();
    wl::tests::register_self_tests();
    wl::tests::run_self_tests();
    // Rows a killed write left under a temporary name go out with the next push.
    wl::logger::recover_stranded_files();
    wl::debug_log::write(std::string("***** Attempting to start Wendlow v") + wl::client_version + "*****", wl::log_mask::always);

    std::printf("Wendlow v%s (%s)\n", wl::client_version, wl::time_to_api_string(wl::current_time()).c_str());
    std::printf("Temp Path: %s\n", wl::windows_system::get_temp_path().c_str());
    std::printf("Config Path: %s\n", wl::data_folder().c_str());
    std::printf("Debug log: %s\n", wl::debug_log_path().c_str());

    // The UI object; without a desktop shell it is the headless UI, which
    // prints the status line, alerts and notices to the terminal.
    wl::ui::instance();
    wl::debug_log::write("  Gui Started", wl::log_mask::always);
    wl::debug_log::write("  Gui Stopped\n", wl::log_mask::always);

    wl::close_crash_reporter();
    wl::debug_log::write("***** Exiting Wendlow *****\n", wl::log_mask::always);
    return 0;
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
int wmain(int, wchar_t**) { return guarded_run(); }
#else
int main() { return guarded_run(); }
#endif
