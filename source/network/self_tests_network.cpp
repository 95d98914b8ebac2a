#include "network/self_tests_network.h"

#include "WLCore/folders.h"
#include "network/file_uuid.h"

namespace wl {
namespace tests {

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

}  // namespace tests
}  // namespace wl
