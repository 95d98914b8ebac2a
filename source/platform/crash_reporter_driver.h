#pragma once
// Test driver for the crash-reporter stand-in: every call it received, in
// order, and the start result it gives.

#include <string>
#include <vector>

#include "platform/wide_text.h"

namespace wl {
namespace platform {

struct crash_reporter_call {
    std::string name;  // "options_new", "set_dsn", ..., "init", "start_session", "end_session", "close"
    std::string text;  // the argument of set_dsn and set_release
    wide_string path;  // the argument of set_database_path and set_handler_path
    int value = 0;     // the argument of the switches
};

std::vector<crash_reporter_call> crash_reporter_calls();

// Forgets the calls and the started state; later starts give start_result.
void reset_crash_reporter(int start_result = 0);

bool crash_reporter_started();
bool crash_reporter_session_running();

}  // namespace platform
}  // namespace wl
