#pragma once
// Which executable a process runs, the way that works for the most
// processes: first with the right to query limited information, which the
// system grants for a process of a higher integrity level too (Task
// Manager, an administrator's console, an installer); only when that fails
// through the process-status functions, which need the rights to query and
// to read the process's memory; and only when those fail through WMI.
// The system calls are behind process_image_calls, so that the order can be
// tested with calls that fail as the test chooses.

#include <cstdint>
#include <string>

#include "platform/foreground_window.h"

namespace wl {
namespace platform {
namespace win32 {

struct image_path_read {
    bool succeeded = false;
    std::string path;
    std::string error;  // the system's message when it did not succeed
};

struct module_read {
    bool opened = false;  // the process could be opened with the rights
    bool listed = false;  // and its first module found
    std::string name;
    std::string path;
    foreground_notes notes;  // what reading the name and the path gave
};

class process_image_calls {
public:
    virtual ~process_image_calls() = default;
    // OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION) and
    // QueryFullProcessImageNameW.
    virtual image_path_read full_image_path(std::uint32_t process_id) = 0;
    // OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ),
    // EnumProcessModules and the first module's file name and base name.
    virtual module_read first_module(std::uint32_t process_id, bool name_wanted, bool path_wanted) = 0;
    // Win32_Process's "Name" or "ExecutablePath" through WMI.
    virtual std::string query(std::uint32_t process_id, bool path_wanted, foreground_notes& notes) = 0;
};

struct process_image {
    std::string name;  // the executable's base name, case kept
    std::string path;  // its full path
};

process_image read_process_image(process_image_calls& calls, std::uint32_t process_id, foreground_notes& notes);

// The system's own calls.
process_image_calls& system_image_calls();

// The last component of a Windows path ("C:\\a\\b.exe" gives "b.exe").
std::string base_name(const std::string& path);

}  // namespace win32
}  // namespace platform
}  // namespace wl
