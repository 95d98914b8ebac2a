// The notification area over Shell_NotifyIcon, popup menus over user32, and
// taskbar progress over ITaskbarList3.
#include <windows.h>
#include <shellapi.h>
#include <objbase.h>
#include <shobjidl.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/notification_area.h"
#include "platform/win32/window_records_win32.h"

namespace wl {
namespace platform {
namespace {

HWND handle(native_window window) { return reinterpret_cast<HWND>(window.value); }

template <std::size_t Size>
void copy_cut(wchar_t (&field)[Size], const std::string& text, std::size_t limit) {
    const wide_string cut = cut_utf16(text, std::min(limit, Size - 1));
    std::copy(cut.begin(), cut.end(), field);
    field[cut.size()] = L'\0';
}

DWORD balloon_flags(const balloon& notice) {
    DWORD flags = NIIF_NONE;
    switch (notice.icon) {
        case balloon_icon::none: flags = NIIF_NONE; break;
        case balloon_icon::info: flags = NIIF_INFO; break;
        case balloon_icon::warning: flags = NIIF_WARNING; break;
        case balloon_icon::error: flags = NIIF_ERROR; break;
        case balloon_icon::user: flags = NIIF_USER; break;
    }
    if (notice.no_sound) flags |= NIIF_NOSOUND;
    return flags;
}

// One full record for a call; a picture loaded from a resource for the call
// is released when the record goes.
class icon_record {
public:
    icon_record(const notification_icon& icon, const icon_change& change) {
        data_.cbSize = sizeof data_;
        data_.hWnd = handle(icon.window);
        data_.uID = icon.id;
        if (change.callback_message) {
            data_.uFlags |= NIF_MESSAGE;
            data_.uCallbackMessage = *change.callback_message;
        }
        if (change.picture) {
            HICON picture = reinterpret_cast<HICON>(change.picture->handle.value);
            if (!picture && change.picture->resource != 0) {
                loaded_ = static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr),
                                                        MAKEINTRESOURCEW(change.picture->resource), IMAGE_ICON,
                                                        GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON),
                                                        LR_DEFAULTCOLOR));
                picture = loaded_;
            }
            data_.uFlags |= NIF_ICON;
            data_.hIcon = picture;
            valid_ = picture != nullptr;
        }
        if (change.tip) {
            // NIF_SHOWTIP: the standard tip also under NOTIFYICON_VERSION_4.
            data_.uFlags |= NIF_TIP | NIF_SHOWTIP;
            copy_cut(data_.szTip, *change.tip, tip_limit);
        }
        if (change.hidden) {
            data_.uFlags |= NIF_STATE;
            data_.dwStateMask = NIS_HIDDEN;
            data_.dwState = *change.hidden ? NIS_HIDDEN : 0;
        }
        if (change.notice) {
            data_.uFlags |= NIF_INFO;
            copy_cut(data_.szInfo, change.notice->text, balloon_text_limit);
            copy_cut(data_.szInfoTitle, change.notice->title, balloon_title_limit);
            data_.dwInfoFlags = balloon_flags(*change.notice);
        }
    }
    ~icon_record() {
        if (loaded_) DestroyIcon(loaded_);
    }
    icon_record(const icon_record&) = delete;
    icon_record& operator=(const icon_record&) = delete;

    // A picture resource that could not be loaded fails the call.
    bool send(DWORD operation) { return valid_ && Shell_NotifyIconW(operation, &data_) != FALSE; }
    NOTIFYICONDATAW& data() { return data_; }

private:
    NOTIFYICONDATAW data_{};
    HICON loaded_ = nullptr;
    bool valid_ = true;
};

std::wstring menu_text(const std::string& text) {
    // The text as it is: "&" would otherwise underline the next letter.
    std::wstring out;
    for (const wchar_t each : win32::wide(text)) {
        out += each;
        if (each == L'&') out += L'&';
    }
    return out;
}

HMENU build_menu(const menu& items) {
    HMENU built = CreatePopupMenu();
    if (!built) return nullptr;
    for (const auto& item : items) {
        BOOL added = FALSE;
        switch (item.type) {
            case menu_item::kind::separator: added = AppendMenuW(built, MF_SEPARATOR, 0, nullptr); break;
            case menu_item::kind::command: {
                UINT flags = MF_STRING;
                if (item.checked) flags |= MF_CHECKED;
                if (item.greyed) flags |= MF_GRAYED;
                added = AppendMenuW(built, flags, item.id, menu_text(item.text).c_str());
                break;
            }
            case menu_item::kind::submenu: {
                HMENU inner = build_menu(item.items);
                if (!inner) break;
                UINT flags = MF_POPUP;
                if (item.greyed) flags |= MF_GRAYED;
                added = AppendMenuW(built, flags, reinterpret_cast<UINT_PTR>(inner), menu_text(item.text).c_str());
                if (!added) DestroyMenu(inner);
                break;
            }
        }
        if (!added) {
            DestroyMenu(built);
            return nullptr;
        }
    }
    return built;
}

class win32_taskbar_progress : public taskbar_progress {
public:
    explicit win32_taskbar_progress(ITaskbarList3* list) : list_(list) {}
    ~win32_taskbar_progress() override { list_->Release(); }
    win32_taskbar_progress(const win32_taskbar_progress&) = delete;
    win32_taskbar_progress& operator=(const win32_taskbar_progress&) = delete;

    bool set_state(native_window window, progress_state state) override {
        TBPFLAG flag = TBPF_NOPROGRESS;
        switch (state) {
            case progress_state::none: flag = TBPF_NOPROGRESS; break;
            case progress_state::indeterminate: flag = TBPF_INDETERMINATE; break;
            case progress_state::normal: flag = TBPF_NORMAL; break;
            case progress_state::error: flag = TBPF_ERROR; break;
            case progress_state::paused: flag = TBPF_PAUSED; break;
        }
        return SUCCEEDED(list_->SetProgressState(handle(window), flag));
    }

    bool set_value(native_window window, std::uint64_t done, std::uint64_t total) override {
        return SUCCEEDED(list_->SetProgressValue(handle(window), done, total));
    }

private:
    ITaskbarList3* list_;
};

class win32_notification_area : public notification_area_service {
public:
    bool add_icon(const notification_icon& icon, const icon_change& change) override {
        icon_record record(icon, change);
        if (!record.send(NIM_ADD)) return false;
        if (change.callback_message) win32::set_tray_callback(handle(icon.window), *change.callback_message);
        return true;
    }

    bool modify_icon(const notification_icon& icon, const icon_change& change) override {
        icon_record record(icon, change);
        if (!record.send(NIM_MODIFY)) return false;
        if (change.callback_message) win32::set_tray_callback(handle(icon.window), *change.callback_message);
        return true;
    }

    bool delete_icon(const notification_icon& icon) override {
        icon_record record(icon, icon_change());
        return record.send(NIM_DELETE);
    }

    bool set_icon_version(const notification_icon& icon, std::uint32_t version) override {
        icon_record record(icon, icon_change());
        record.data().uVersion = version;
        return record.send(NIM_SETVERSION);
    }

    point pointer_position() override {
        POINT at{};
        if (!GetCursorPos(&at)) return point();
        return point{at.x, at.y};
    }

    bool show_popup_menu(native_window owner, const menu& items, point at) override {
        HMENU built = build_menu(items);
        if (!built) return false;
        const BOOL shown = TrackPopupMenuEx(built, TPM_RIGHTBUTTON, at.x, at.y, handle(owner), nullptr);
        // The system's advice for a menu of a notification-area icon: a
        // message to the owner, so the menu closes when the user clicks
        // elsewhere the next time.
        PostMessageW(handle(owner), WM_NULL, 0, 0);
        DestroyMenu(built);
        return shown != FALSE;
    }

    std::unique_ptr<taskbar_progress> create_taskbar_progress() override {
        // The object lives in the UI thread's single-threaded apartment,
        // which stays for the thread's life: that thread pumps messages, so
        // no other program's broadcast waits on it.
        thread_local const HRESULT apartment = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        if (FAILED(apartment) && apartment != RPC_E_CHANGED_MODE) return nullptr;
        ITaskbarList3* list = nullptr;
        if (FAILED(CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskbarList3,
                                    reinterpret_cast<void**>(&list))) ||
            !list)
            return nullptr;
        if (FAILED(list->HrInit())) {
            list->Release();
            return nullptr;
        }
        return std::make_unique<win32_taskbar_progress>(list);
    }
};

}  // namespace

notification_area_service& system_notification_area() {
    static win32_notification_area instance;
    return instance;
}

}  // namespace platform
}  // namespace wl
