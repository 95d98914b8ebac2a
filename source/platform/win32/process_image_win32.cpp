#include "platform/win32/process_image_win32.h"

#include <windows.h>
// After windows.h:
#include <psapi.h>

#include <vector>

#include "platform/win32/handle_win32.h"
#include "platform/win32/win32_text.h"
#include "platform/win32/wmi_win32.h"

namespace wl {
namespace platform {
namespace win32 {

std::string base_name(const std::string& path) {
    const std::size_t separator = path.find_last_of("\\/");
    return separator == std::string::npos ? path : path.substr(separator + 1);
}

namespace {

void note(foreground_notes& notes, foreground_note::kind_type kind, const std::string& text) {
    notes.push_back({kind, text});
}

class system_process_image : public process_image_calls {
public:
    image_path_read full_image_path(std::uint32_t process_id) override {
        image_path_read read;
        const handle_closer process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, process_id));
        if (!process.get()) {
            read.error = last_error_text();
            return read;
        }
        std::vector<wchar_t> buffer(32768);
        DWORD length = static_cast<DWORD>(buffer.size());
        if (!QueryFullProcessImageNameW(process.get(), 0, buffer.data(), &length)) {
            read.error = last_error_text();
            return read;
        }
        read.succeeded = true;
        read.path = utf8(buffer.data(), length);
        return read;
    }

    module_read first_module(std::uint32_t process_id, bool name_wanted, bool path_wanted) override {
        static const std::string tag = "[windows_grabber:get_process_name_or_filename]";
        module_read read;
        const handle_closer process(OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, process_id));
        if (!process.get()) return read;
        read.opened = true;
        HMODULE module = nullptr;
        DWORD needed = 0;
        if (!EnumProcessModules(process.get(), &module, sizeof module, &needed)) return read;
        read.listed = true;
        if (path_wanted) {
            std::vector<wchar_t> buffer(32768);
            const DWORD length =
                GetModuleFileNameExW(process.get(), module, buffer.data(), static_cast<DWORD>(buffer.size()));
            if (length) {
                read.path = utf8(buffer.data(), length);
                note(read.notes, foreground_note::debug, tag + "GetModuleFileNameEx result = " + read.path);
            } else {
                note(read.notes, foreground_note::error, tag + "GetModuleFileNameEx GetLastError = " + last_error_text());
            }
        }
        if (name_wanted) {
            wchar_t buffer[MAX_PATH] = {};
            const DWORD length = GetModuleBaseNameW(process.get(), module, buffer, MAX_PATH);
            if (length) {
                read.name = utf8(buffer, length);
                note(read.notes, foreground_note::debug, tag + "GetModuleBaseName result = " + read.name);
            } else {
                note(read.notes, foreground_note::error, tag + "GetModuleBaseName GetLastError = " + last_error_text());
            }
        }
        return read;
    }

    std::string query(std::uint32_t process_id, bool path_wanted, foreground_notes& notes) override {
        const char* property = path_wanted ? "ExecutablePath" : "Name";
        const std::string value = system_wmi().query(
            std::string("SELECT ") + property + " FROM Win32_Process WHERE ProcessId=" + std::to_string(process_id),
            property, notes);
        note(notes, foreground_note::detail, "[windows_grabber]:get_process_name_or_filename_wmi " + value);
        return value;
    }
};

}  // namespace

process_image_calls& system_image_calls() {
    static system_process_image calls;
    return calls;
}

process_image read_process_image(process_image_calls& calls, std::uint32_t process_id, foreground_notes& notes) {
    static const std::string tag = "[windows_grabber:get_process_name_or_filename]";
    process_image image;
    const image_path_read full = calls.full_image_path(process_id);
    if (full.succeeded && !full.path.empty()) {
        image.path = full.path;
        image.name = base_name(full.path);
        notes.push_back({foreground_note::debug, tag + "QueryFullProcessImageName result = " + image.path});
        return image;
    }
    notes.push_back({foreground_note::error, tag + "QueryFullProcessImageName GetLastError = " + full.error});

    module_read module = calls.first_module(process_id, true, true);
    if (module.listed) {
        notes.insert(notes.end(), module.notes.begin(), module.notes.end());
        image.name = module.name;
        image.path = module.path;
        return image;
    }
    // Neither way could read the process: what WMI knows of it.
    image.name = calls.query(process_id, false, notes);
    image.path = calls.query(process_id, true, notes);
    return image;
}

}  // namespace win32
}  // namespace platform
}  // namespace wl
