// One client per session: a named mutex and a named file mapping, both in
// the session's namespace (no prefix) with the default security, which lets
// only the session's user in.
#include <windows.h>

#include <cstring>
#include <mutex>
#include <vector>

#include "platform/last_error.h"
#include "platform/single_instance.h"
#include "platform/win32/window_records_win32.h"

namespace wl {
namespace platform {
namespace {

class win32_mailbox : public mapped_mailbox {
public:
    win32_mailbox(HANDLE mapping, char* view) : mapped_mailbox(view), mapping_(mapping) {}
    ~win32_mailbox() override {
        UnmapViewOfFile(view());
        CloseHandle(mapping_);
    }
    win32_mailbox(const win32_mailbox&) = delete;
    win32_mailbox& operator=(const win32_mailbox&) = delete;

private:
    HANDLE mapping_;
};

mailbox_result failed(mailbox_step step) {
    mailbox_result result;
    result.failed_step = step;
    result.error = GetLastError();
    result.error_text = GetLastErrorAsString();
    return result;
}

mailbox_result mapped(HANDLE mapping) {
    void* view = MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, launch_mailbox::size);
    if (!view) {
        mailbox_result result = failed(mailbox_step::map);
        CloseHandle(mapping);
        return result;
    }
    mailbox_result result;
    result.mailbox = std::make_unique<win32_mailbox>(mapping, static_cast<char*>(view));
    return result;
}

std::mutex held_mutex;
std::vector<HANDLE>& held() {
    static std::vector<HANDLE> handles;
    return handles;
}

class win32_single_instance : public single_instance_service {
public:
    mutex_result take_named_mutex(const std::string& name) override {
        SetLastError(0);
        HANDLE mutex = CreateMutexW(nullptr, TRUE, win32::wide(name).c_str());
        const DWORD error = GetLastError();
        if (!mutex) return mutex_result{true, error == 0 ? static_cast<std::uint32_t>(ERROR_INVALID_HANDLE) : error};
        if (error != 0) {
            CloseHandle(mutex);
            return mutex_result{true, error};
        }
        // Kept until the process ends; the system releases it then.
        std::lock_guard<std::mutex> lock(held_mutex);
        held().push_back(mutex);
        return mutex_result{false, 0};
    }

    mailbox_result create_mailbox(const std::string& name) override {
        HANDLE mapping = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                            static_cast<DWORD>(launch_mailbox::size), win32::wide(name).c_str());
        if (!mapping) return failed(mailbox_step::create);
        return mapped(mapping);
    }

    mailbox_result open_mailbox(const std::string& name) override {
        HANDLE mapping = OpenFileMappingW(FILE_MAP_ALL_ACCESS, FALSE, win32::wide(name).c_str());
        if (!mapping) return failed(mailbox_step::open);
        return mapped(mapping);
    }
};

}  // namespace

single_instance_service& system_single_instance() {
    static win32_single_instance instance;
    return instance;
}

}  // namespace platform
}  // namespace wl
