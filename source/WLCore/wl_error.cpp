#include "WLCore/wl_error.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "WLCore/debug_log.h"

namespace wl {

namespace {

constexpr std::size_t report_buffer_size = 4096;

// A misuse inside the debug log itself (it reads the settings) must not
// recurse back into the log on its way down.
thread_local bool reporting_fatal = false;

void write_to_debug_log(const char* text) {
    if (reporting_fatal) {
        return;
    }
    reporting_fatal = true;
    try {
        std::string line(text);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
            line.pop_back();
        }
        debug_log::write(line, log_mask::always);
    } catch (...) {
        // The process is about to end; the report below still goes out.
    }
}

// Reported the way the platform's failed-assertion report reads, naming this
// reporter (not the caller) as the place of failure. A plain assert would
// vanish from release builds, so the process ends through std::abort.
constexpr int reported_line = 43;

[[noreturn]] void end_process(const char* buffer, const char* caller_file, int caller_line) {
    std::fprintf(stderr, "%s:%d: %s\n", caller_file ? caller_file : "?", caller_line, buffer);
    std::fprintf(stderr,
                 "wl_error.cpp:%d: report_error: Assertion `0 && buffer && \"Error Condition Failed\"' failed.\n",
                 reported_line);
    std::fflush(stderr);
    std::abort();
}

}  // namespace

void report_error(bool condition, const char* source_file, int line, const char* format, ...) {
    // A report that does not end the process has no visible effect, so its
    // text is not even formatted (conversions make such reports often).
    if (!condition) {
        return;
    }
    char buffer[report_buffer_size] = {};
    if (format) {
        va_list arguments;
        va_start(arguments, format);
        std::vsnprintf(buffer, sizeof buffer, format, arguments);
        va_end(arguments);
    }
    buffer[report_buffer_size - 1] = '\0';
    write_to_debug_log(buffer);
    end_process(buffer, source_file, line);
}

}  // namespace wl
