#pragma once
// Start-up of the crash-reporting library: its database lives in the data
// folder, its handler beside the program. The program entry starts the
// session once it is the one instance, ends it at shut-down and closes the
// library last.

#include <string>

namespace wl {

// The crash-reporting project's DSN, a build setting (empty by default).
extern const char* const crash_reporter_dsn;

// "Wendlow@" and the client's version
std::string crash_reporter_release();

// Configures and starts the library; gives its start result (0 on success).
// A failed start changes nothing else: the client runs without crash reports.
int init_crash_reporter();

void start_crash_reporter_session();
void end_crash_reporter_session();
void close_crash_reporter();

}  // namespace wl
