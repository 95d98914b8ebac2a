#include "network/self_tests_network.h"

#include "WLCore/folders.h"
#include "WLCore/self_test_cases.h"
#include "network/file_uuid.h"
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

bool file_uuid_from_path_test::run() {
    const std::string uuid = "8f14e45f-ceea-467f-a9b1-2d3c4e5f6a7b";
    const std::string folder = data_folder_name;
    struct row {
        std::string path;
        std::string expected;
    };
    const row rows[] = {
        {"C:/Users/name/AppData/Local/" + folder + "/activities/" + uuid + ".wlg", uuid},
        {"C:/Users/name/AppData/Local/" + folder + "/activities/" + uuid + ".wlc", uuid},
        {"/Users/name/Library/" + folder + "/activities/" + uuid + ".wlg", uuid},
        {"/Users/name/Library/" + folder + "/activities/" + uuid + ".wlc", uuid},
        {"C:\\Users\\name\\AppData\\Local\\" + folder + "\\activities\\" + uuid + ".wlg", uuid},
        {"C:\\Users\\name\\AppData\\Local\\" + folder + "/activities/" + uuid + ".wlc", uuid},
        {uuid + ".wlg", uuid},
        {uuid + ".wlc", uuid},
        {"/Users/name/Library/" + folder + "/activities/" + uuid, uuid},
        {"/Users/name/Library/" + folder + "/activities/" + uuid + ".txt", uuid + ".txt"},
    };
    for (const row& item : rows) {
        const std::string result = file_uuid_from_path(item.path);
        check_equal(result, item.expected, "file_uuid for [%s] was [%s], expected [%s]", item.path.c_str(),
                    result.c_str(), item.expected.c_str());
    }
    return true;
}

void register_self_tests() {
    // Destroyed at exit, after the entry has returned; the registry, made by
    // the first of them, outlives them all.
    static builtin_self_tests suite;
    (void)suite;
}

}  // namespace tests
}  // namespace wl
