#include "tracking/self_test_suite.h"

#include "WLCore/self_test_cases.h"
#include "network/self_tests_network.h"
#include "tracking/self_tests_tracking.h"

namespace wl {
namespace tests {

namespace {

// Members are constructed, and so registered, in the order they are
// declared: this is the running order of the report.
struct builtin_self_tests {
    dynamic_structure_test dynamic_structure;
    file_uuid_from_path_test file_uuid_from_path;
    time_from_string_test time_from_string;
    invalid_time_test invalid_time;
    time_math_test time_math;
    utf8_from_utf16_test utf8_from_utf16;
    utf8_to_utf16_test utf8_to_utf16;
    utf8_wide_test utf8_wide;
    utf8_sanitize_test utf8_sanitize;
    utf8_truncate_test utf8_truncate;
    csv_escape_test csv_escape;
    activity_entry_to_csv_test activity_entry_to_csv;
    compress_string_gzip_test compress_string_gzip;
};

}  // namespace

void register_self_tests() {
    // Destroyed at exit, after the entry has returned; the registry, made by
    // the first of them, outlives them all.
    static builtin_self_tests suite;
    (void)suite;
}

}  // namespace tests
}  // namespace wl
