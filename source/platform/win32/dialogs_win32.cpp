// Dialogs and controls over user32 and gdi32. Each dialog made here has a
// record (its handler, its tray callback message, the icons it shows) that
// the dialog procedure finds through the window; the procedure turns the
// messages into the handler's typed events and never lets an exception out.
#include <windows.h>
#include <commctrl.h>

#include <exception>
#include <map>
#include <mutex>
#include <string>

#include "platform/dialogs.h"
#include "platform/last_error.h"
#include "platform/unicode.h"
#include "platform/win32/system_library_win32.h"
#include "platform/win32/window_records_win32.h"

namespace wl {
namespace platform {
namespace win32 {

std::wstring wide(const std::string& text) {
    const wide_string converted = unicode::utf8_to_utf16(text);
    return std::wstring(converted.begin(), converted.end());
}

std::string narrow(const wchar_t* text, std::size_t length) {
    return unicode::utf8_from_utf16(wide_string(reinterpret_cast<const wide_char*>(text), length));
}

}  // namespace win32

namespace {

static_assert(sizeof(rect) == sizeof(RECT), "rect stands for the system's RECT in the DPI-changed message");

struct window_record {
    window_handler* handler = nullptr;
    HWND window = nullptr;
    std::uint32_t tray_callback = 0;
    HICON big_icon = nullptr;
    HICON small_icon = nullptr;
    bool* adopted = nullptr;  // create_dialog's flag, while it waits
};

std::mutex records_mutex;
std::map<HWND, window_record*>& records() {
    static std::map<HWND, window_record*> all;
    return all;
}

window_record* record_of(HWND window) {
    std::lock_guard<std::mutex> lock(records_mutex);
    const auto found = records().find(window);
    return found == records().end() ? nullptr : found->second;
}

HWND handle(native_window window) { return reinterpret_cast<HWND>(window.value); }
native_window native(HWND window) { return native_window{reinterpret_cast<std::uintptr_t>(window)}; }

std::uint32_t taskbar_created_message() {
    static const std::uint32_t number = RegisterWindowMessageW(L"TaskbarCreated");
    return number;
}
std::uint32_t taskbar_button_created_message() {
    static const std::uint32_t number = RegisterWindowMessageW(L"TaskbarButtonCreated");
    return number;
}

class device_painter : public painter {
public:
    explicit device_painter(HDC device) : device_(device) {}
    void fill(const rect& area, brush_handle brush) override {
        const RECT box{area.left, area.top, area.right, area.bottom};
        FillRect(device_, &box, reinterpret_cast<HBRUSH>(brush.value));
    }
    void fill(const rect& area, colour colour) override {
        HBRUSH brush = CreateSolidBrush(RGB(colour.red, colour.green, colour.blue));
        if (!brush) return;
        const RECT box{area.left, area.top, area.right, area.bottom};
        FillRect(device_, &box, brush);
        DeleteObject(brush);
    }

private:
    HDC device_;
};

// Runs one piece of a handler's work; what it lets out goes to on_uncaught.
template <class Work>
bool guarded(window_handler& handler, native_window self, Work work) {
    try {
        work();
        return true;
    } catch (const std::exception& error) {
        handler.on_uncaught(self, error.what());
    } catch (...) {
        handler.on_uncaught(self, "unknown exception");
    }
    return false;
}

// Answers with a result for the dialog manager to return from the message.
INT_PTR answer(HWND window, LRESULT result) {
    SetWindowLongPtrW(window, DWLP_MSGRESULT, result);
    return TRUE;
}

// The messages that need the device context or the window under the
// pointer; FALSE leaves the system's default.
INT_PTR painting_message(window_record& record, HWND window, UINT number, WPARAM wparam, LPARAM lparam) {
    window_handler& handler = *record.handler;
    const native_window self = native(window);
    switch (number) {
        case WM_CTLCOLORSTATIC: {
            std::optional<control_colours> colours;
            guarded(handler, self, [&] { colours = handler.on_control_colour(self, GetDlgCtrlID(reinterpret_cast<HWND>(lparam))); });
            if (!colours || !colours->background) return FALSE;
            HDC device = reinterpret_cast<HDC>(wparam);
            SetTextColor(device, RGB(colours->text.red, colours->text.green, colours->text.blue));
            if (colours->transparent_background) SetBkMode(device, TRANSPARENT);
            // Colour messages return the brush itself.
            return static_cast<INT_PTR>(colours->background.value);
        }
        case WM_CTLCOLORDLG: {
            brush_handle brush;
            guarded(handler, self, [&] { brush = handler.on_dialog_colour(self); });
            return brush ? static_cast<INT_PTR>(brush.value) : FALSE;
        }
        case WM_ERASEBKGND: {
            device_painter paint(reinterpret_cast<HDC>(wparam));
            bool erased = false;
            guarded(handler, self, [&] { erased = handler.on_erase_background(self, paint); });
            return erased ? answer(window, 1) : FALSE;
        }
        case WM_SETCURSOR: {
            HWND under = reinterpret_cast<HWND>(wparam);
            std::int32_t id = 0;
            if (under != window) {
                if (!IsChild(window, under)) return FALSE;
                id = GetDlgCtrlID(under);
            }
            cursor_kind cursor = cursor_kind::standard;
            guarded(handler, self, [&] { cursor = handler.on_set_cursor(self, id); });
            if (cursor != cursor_kind::hand) return FALSE;
            SetCursor(LoadCursorW(nullptr, IDC_HAND));
            return answer(window, TRUE);
        }
        default: return FALSE;
    }
}

INT_PTR CALLBACK dialog_procedure(HWND window, UINT number, WPARAM wparam, LPARAM lparam) {
    window_record* record = nullptr;
    if (number == WM_INITDIALOG) {
        record = reinterpret_cast<window_record*>(lparam);
        record->window = window;
        if (record->adopted) *record->adopted = true;
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(record));
        std::lock_guard<std::mutex> lock(records_mutex);
        records()[window] = record;
    } else {
        record = record_of(window);
    }
    if (!record) return FALSE;

    INT_PTR result = FALSE;
    window_message message;
    message.window = native(window);
    message.number = number;
    message.wparam = wparam;
    message.lparam = lparam;
    message.time = static_cast<std::uint32_t>(GetMessageTime());
    const DWORD position = GetMessagePos();
    message.pointer_x = static_cast<std::int16_t>(LOWORD(position));
    message.pointer_y = static_cast<std::int16_t>(HIWORD(position));

    if (number == WM_CTLCOLORSTATIC || number == WM_CTLCOLORDLG || number == WM_ERASEBKGND || number == WM_SETCURSOR) {
        guarded(*record->handler, message.window, [&] { record->handler->on_message(message.window, message); });
        result = painting_message(*record, window, number, wparam, lparam);
    } else {
        message_meanings meanings;
        meanings.taskbar_created = taskbar_created_message();
        meanings.taskbar_button_created = taskbar_button_created_message();
        meanings.tray_callback = record->tray_callback;
        const delivery delivered = deliver_message(*record->handler, message.window, message, meanings);
        if (delivered.handled) result = number == WM_INITDIALOG ? delivered.result : answer(window, delivered.result);
    }

    if (number == WM_NCDESTROY) {
        {
            std::lock_guard<std::mutex> lock(records_mutex);
            records().erase(window);
        }
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        if (record->big_icon) DestroyIcon(record->big_icon);
        if (record->small_icon) DestroyIcon(record->small_icon);
        delete record;
    }
    return result;
}

HMODULE program() { return GetModuleHandleW(nullptr); }

HWND control(native_window dialog, std::int32_t id) { return GetDlgItem(handle(dialog), id); }

class win32_dialogs : public dialog_service {
public:
    std::uintptr_t program_module() override { return reinterpret_cast<std::uintptr_t>(program()); }

    bool make_process_per_monitor_dpi_aware() override {
        return SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2) != FALSE;
    }

    bool register_progress_bar_class() override {
        // comctl32 is not a known DLL: from the system folder only (the
        // manifest's version 6 is found through the activation context).
        using init_function = BOOL(WINAPI*)(const INITCOMMONCONTROLSEX*);
        const auto init = win32::system_function<init_function>(L"comctl32.dll", "InitCommonControlsEx");
        if (!init) return false;
        INITCOMMONCONTROLSEX classes{};
        classes.dwSize = sizeof classes;
        classes.dwICC = ICC_PROGRESS_CLASS;
        return init(&classes) != FALSE;
    }

    created_window create_dialog(std::uint32_t resource, window_handler& handler) override {
        bool adopted = false;
        auto* record = new window_record;
        record->handler = &handler;
        record->adopted = &adopted;
        SetLastError(0);
        HWND window = CreateDialogParamW(program(), MAKEINTRESOURCEW(resource), nullptr, dialog_procedure,
                                         reinterpret_cast<LPARAM>(record));
        created_window created;
        if (!window) {
            created.error = GetLastError();
            created.error_text = GetLastErrorAsString();
            // A record the dialog never took is still this call's; one it took
            // went with the window.
            if (!adopted) delete record;
            return created;
        }
        record->adopted = nullptr;
        created.window = native(window);
        return created;
    }

    bool destroy_window(native_window window) override { return DestroyWindow(handle(window)) != FALSE; }
    bool end_dialog(native_window window, std::intptr_t result) override {
        return EndDialog(handle(window), result) != FALSE;
    }
    bool is_window(native_window window) override { return window && IsWindow(handle(window)) != FALSE; }

    window_handler* handler_of(native_window window) override {
        if (!is_window(window)) return nullptr;
        window_record* record = record_of(handle(window));
        return record ? record->handler : nullptr;
    }

    bool show_window(native_window window, show_command command) override {
        if (!is_window(window)) return false;
        int how = SW_SHOW;
        switch (command) {
            case show_command::hide: how = SW_HIDE; break;
            case show_command::show: how = SW_SHOW; break;
            case show_command::show_no_activate: how = SW_SHOWNA; break;
            case show_command::show_normal: how = SW_SHOWNORMAL; break;
            case show_command::restore: how = SW_RESTORE; break;
            case show_command::minimize: how = SW_MINIMIZE; break;
        }
        ShowWindow(handle(window), how);
        return true;
    }

    bool is_visible(native_window window) override { return IsWindowVisible(handle(window)) != FALSE; }
    bool is_minimized(native_window window) override { return IsIconic(handle(window)) != FALSE; }
    bool set_foreground(native_window window) override { return SetForegroundWindow(handle(window)) != FALSE; }
    bool set_active(native_window window) override {
        return is_window(window) && (SetActiveWindow(handle(window)) != nullptr || GetActiveWindow() == handle(window));
    }

    native_window foreground_root_owner() override {
        HWND front = GetForegroundWindow();
        if (!front) return native_window();
        HWND root = GetAncestor(front, GA_ROOTOWNER);
        return native(root ? root : front);
    }

    bool set_window_position(native_window window, const window_position& position) override {
        UINT flags = 0;
        HWND after = nullptr;
        switch (position.order) {
            case z_order::unchanged: flags |= SWP_NOZORDER; break;
            case z_order::top_most: after = HWND_TOPMOST; break;
            case z_order::not_top_most: after = HWND_NOTOPMOST; break;
            case z_order::top: after = HWND_TOP; break;
        }
        int x = 0, y = 0, width = 0, height = 0;
        if (position.bounds) {
            x = position.bounds->left;
            y = position.bounds->top;
            width = position.bounds->width();
            height = position.bounds->height();
        } else {
            flags |= SWP_NOMOVE | SWP_NOSIZE;
        }
        if (!position.activate) flags |= SWP_NOACTIVATE;
        if (position.show) flags |= SWP_SHOWWINDOW;
        return SetWindowPos(handle(window), after, x, y, width, height, flags) != FALSE;
    }

    rect window_rect(native_window window) override {
        RECT box{};
        if (!GetWindowRect(handle(window), &box)) return rect();
        return rect{box.left, box.top, box.right, box.bottom};
    }

    rect client_rect(native_window window) override {
        RECT box{};
        if (!GetClientRect(handle(window), &box)) return rect();
        return rect{box.left, box.top, box.right, box.bottom};
    }

    std::uint32_t dpi_of(native_window window) override {
        const UINT dpi = GetDpiForWindow(handle(window));
        return dpi == 0 ? 96 : dpi;
    }

    rect window_rect_for_client(native_window window, std::int32_t client_width, std::int32_t client_height,
                                std::uint32_t dpi) override {
        RECT box{0, 0, client_width, client_height};
        const DWORD style = static_cast<DWORD>(GetWindowLongW(handle(window), GWL_STYLE));
        const DWORD extended = static_cast<DWORD>(GetWindowLongW(handle(window), GWL_EXSTYLE));
        if (!AdjustWindowRectExForDpi(&box, style, FALSE, extended, dpi)) return rect{0, 0, client_width, client_height};
        return rect{box.left, box.top, box.right, box.bottom};
    }

    std::optional<rect> monitor_work_area(native_window window) override {
        HMONITOR monitor = MonitorFromWindow(handle(window), MONITOR_DEFAULTTONEAREST);
        if (!monitor) return std::nullopt;
        MONITORINFO info{};
        info.cbSize = sizeof info;
        if (!GetMonitorInfoW(monitor, &info)) return std::nullopt;
        return rect{info.rcWork.left, info.rcWork.top, info.rcWork.right, info.rcWork.bottom};
    }

    rect primary_work_area() override {
        RECT box{};
        if (!SystemParametersInfoW(SPI_GETWORKAREA, 0, &box, 0)) return rect();
        return rect{box.left, box.top, box.right, box.bottom};
    }

    bool add_clip_children_style(native_window window) override {
        const LONG_PTR style = GetWindowLongPtrW(handle(window), GWL_STYLE);
        if (style == 0) return false;
        SetLastError(0);
        return SetWindowLongPtrW(handle(window), GWL_STYLE, style | WS_CLIPCHILDREN) != 0 || GetLastError() == 0;
    }

    bool set_window_icons(native_window window, std::uint32_t icon_resource) override {
        window_record* record = record_of(handle(window));
        if (!record) return false;
        const UINT dpi = dpi_of(window);
        HICON big = static_cast<HICON>(LoadImageW(program(), MAKEINTRESOURCEW(icon_resource), IMAGE_ICON,
                                                  GetSystemMetricsForDpi(SM_CXICON, dpi),
                                                  GetSystemMetricsForDpi(SM_CYICON, dpi), LR_DEFAULTCOLOR));
        HICON small = static_cast<HICON>(LoadImageW(program(), MAKEINTRESOURCEW(icon_resource), IMAGE_ICON,
                                                    GetSystemMetricsForDpi(SM_CXSMICON, dpi),
                                                    GetSystemMetricsForDpi(SM_CYSMICON, dpi), LR_DEFAULTCOLOR));
        if (!big || !small) {
            if (big) DestroyIcon(big);
            if (small) DestroyIcon(small);
            return false;
        }
        SendMessageW(handle(window), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big));
        SendMessageW(handle(window), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small));
        // The window shows the new ones now; the old ones can go.
        if (record->big_icon) DestroyIcon(record->big_icon);
        if (record->small_icon) DestroyIcon(record->small_icon);
        record->big_icon = big;
        record->small_icon = small;
        return true;
    }

    bool allow_taskbar_messages(native_window window) override {
        const bool created = ChangeWindowMessageFilterEx(handle(window), taskbar_created_message(), MSGFLT_ALLOW,
                                                         nullptr) != FALSE;
        const bool button = ChangeWindowMessageFilterEx(handle(window), taskbar_button_created_message(),
                                                        MSGFLT_ALLOW, nullptr) != FALSE;
        return created && button;
    }

    bool set_dark_title_bar(native_window window, bool dark) override {
        using attribute_function = HRESULT(WINAPI*)(HWND, DWORD, LPCVOID, DWORD);
        const auto set_attribute = win32::system_function<attribute_function>(L"dwmapi.dll", "DwmSetWindowAttribute");
        if (!set_attribute) return false;
        const BOOL value = dark ? TRUE : FALSE;
        // 20 from Windows 10 20H1 on; 19 before it.
        if (SUCCEEDED(set_attribute(handle(window), 20, &value, sizeof value))) return true;
        return SUCCEEDED(set_attribute(handle(window), 19, &value, sizeof value));
    }

    bool redraw(native_window window) override {
        return RedrawWindow(handle(window), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN) !=
               FALSE;
    }
    bool invalidate(native_window window) override { return InvalidateRect(handle(window), nullptr, TRUE) != FALSE; }

    bool send_close(native_window window) override {
        if (!is_window(window)) return false;
        SendMessageW(handle(window), WM_CLOSE, 0, 0);
        return true;
    }

    bool set_control_text(native_window dialog, std::int32_t id, const std::string& text) override {
        return SetDlgItemTextW(handle(dialog), id, win32::wide(text).c_str()) != FALSE;
    }

    std::string control_text(native_window dialog, std::int32_t id) override {
        HWND item = control(dialog, id);
        if (!item) return std::string();
        const int length = GetWindowTextLengthW(item);
        if (length <= 0) return std::string();
        std::wstring buffer(static_cast<std::size_t>(length) + 1, L'\0');
        const int copied = GetWindowTextW(item, &buffer[0], length + 1);
        return win32::narrow(buffer.c_str(), static_cast<std::size_t>(copied > 0 ? copied : 0));
    }

    bool check_button(native_window dialog, std::int32_t id, bool checked) override {
        if (!control(dialog, id)) return false;
        return CheckDlgButton(handle(dialog), id, checked ? BST_CHECKED : BST_UNCHECKED) != FALSE;
    }
    bool is_button_checked(native_window dialog, std::int32_t id) override {
        return IsDlgButtonChecked(handle(dialog), id) == BST_CHECKED;
    }
    bool check_radio_button(native_window dialog, std::int32_t first, std::int32_t last, std::int32_t checked) override {
        if (!control(dialog, checked)) return false;
        return CheckRadioButton(handle(dialog), first, last, checked) != FALSE;
    }

    bool enable_control(native_window dialog, std::int32_t id, bool enabled) override {
        HWND item = control(dialog, id);
        if (!item) return false;
        EnableWindow(item, enabled ? TRUE : FALSE);
        return true;
    }
    bool is_control_enabled(native_window dialog, std::int32_t id) override {
        HWND item = control(dialog, id);
        return item && IsWindowEnabled(item) != FALSE;
    }
    bool show_control(native_window dialog, std::int32_t id, bool shown) override {
        HWND item = control(dialog, id);
        if (!item) return false;
        ShowWindow(item, shown ? SW_SHOWNA : SW_HIDE);
        return true;
    }
    bool is_control_visible(native_window dialog, std::int32_t id) override {
        HWND item = control(dialog, id);
        return item && IsWindowVisible(item) != FALSE;
    }

    bool set_control_bounds(native_window dialog, std::int32_t id, const rect& bounds) override {
        HWND item = control(dialog, id);
        if (!item) return false;
        return SetWindowPos(item, nullptr, bounds.left, bounds.top, bounds.width(), bounds.height(),
                            SWP_NOZORDER | SWP_NOACTIVATE) != FALSE;
    }
    rect control_bounds(native_window dialog, std::int32_t id) override {
        HWND item = control(dialog, id);
        RECT box{};
        if (!item || !GetWindowRect(item, &box)) return rect();
        MapWindowPoints(nullptr, handle(dialog), reinterpret_cast<POINT*>(&box), 2);
        return rect{box.left, box.top, box.right, box.bottom};
    }

    bool set_control_font(native_window dialog, std::int32_t id, font_handle font) override {
        HWND item = control(dialog, id);
        if (!item) return false;
        SendMessageW(item, WM_SETFONT, static_cast<WPARAM>(font.value), TRUE);
        return true;
    }
    bool set_control_icon(native_window dialog, std::int32_t id, icon_handle icon) override {
        HWND item = control(dialog, id);
        if (!item) return false;
        SendMessageW(item, STM_SETICON, static_cast<WPARAM>(icon.value), 0);
        return true;
    }
    bool set_marquee(native_window dialog, std::int32_t id, bool running) override {
        HWND item = control(dialog, id);
        if (!item) return false;
        SendMessageW(item, PBM_SETMARQUEE, running ? TRUE : FALSE, 30);
        return true;
    }
    bool set_default_id(native_window dialog, std::int32_t id) override {
        if (!is_window(dialog)) return false;
        SendMessageW(handle(dialog), DM_SETDEFID, static_cast<WPARAM>(id), 0);
        return true;
    }
    bool set_default_button_style(native_window dialog, std::int32_t id, bool is_default) override {
        HWND item = control(dialog, id);
        if (!item) return false;
        SendMessageW(item, BM_SETSTYLE, is_default ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
        return true;
    }

    std::int32_t focused_control(native_window dialog) override {
        HWND focus = GetFocus();
        HWND parent = handle(dialog);
        if (!focus || focus == parent || !IsChild(parent, focus)) return 0;
        // A control's own child (the browser control's windows) counts as it.
        while (GetParent(focus) && GetParent(focus) != parent) focus = GetParent(focus);
        return GetDlgCtrlID(focus);
    }
    bool focus_control(native_window dialog, std::int32_t id) override {
        HWND item = control(dialog, id);
        if (!item) return false;
        // The dialog manager's own move, so the default button follows.
        SendMessageW(handle(dialog), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(item), TRUE);
        return true;
    }
    bool focus_window(native_window window) override {
        if (!is_window(window)) return false;
        SetFocus(handle(window));
        return GetFocus() == handle(window);
    }

    brush_handle create_solid_brush(colour colour) override {
        return brush_handle{reinterpret_cast<std::uintptr_t>(CreateSolidBrush(RGB(colour.red, colour.green, colour.blue)))};
    }
    void delete_brush(brush_handle brush) override {
        if (brush) DeleteObject(reinterpret_cast<HGDIOBJ>(brush.value));
    }
    font_handle create_font(const std::string& face, std::int32_t points, std::uint32_t dpi, bool underline) override {
        HFONT font = CreateFontW(-MulDiv(points, static_cast<int>(dpi), 72), 0, 0, 0, FW_NORMAL, FALSE,
                                 underline ? TRUE : FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                                 CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                                 win32::wide(face).c_str());
        return font_handle{reinterpret_cast<std::uintptr_t>(font)};
    }
    void delete_font(font_handle font) override {
        if (font) DeleteObject(reinterpret_cast<HGDIOBJ>(font.value));
    }
    icon_handle load_icon(std::uint32_t resource, std::int32_t size) override {
        HANDLE icon = LoadImageW(program(), MAKEINTRESOURCEW(resource), IMAGE_ICON, size, size, LR_DEFAULTCOLOR);
        return icon_handle{reinterpret_cast<std::uintptr_t>(icon)};
    }
    icon_handle load_error_icon(std::int32_t size) override {
        using scale_down_function = HRESULT(WINAPI*)(HINSTANCE, PCWSTR, int, int, HICON*);
        const auto scale_down = win32::system_function<scale_down_function>(L"comctl32.dll", "LoadIconWithScaleDown");
        HICON icon = nullptr;
        if (scale_down && SUCCEEDED(scale_down(nullptr, IDI_ERROR, size, size, &icon)) && icon)
            return icon_handle{reinterpret_cast<std::uintptr_t>(icon)};
        // A copy of the shared icon at the size, which the caller may destroy.
        HICON shared = LoadIconW(nullptr, IDI_ERROR);
        icon = shared ? static_cast<HICON>(CopyImage(shared, IMAGE_ICON, size, size, 0)) : nullptr;
        return icon_handle{reinterpret_cast<std::uintptr_t>(icon)};
    }
    void destroy_icon(icon_handle icon) override {
        if (icon) DestroyIcon(reinterpret_cast<HICON>(icon.value));
    }
};

}  // namespace

namespace win32 {

void set_tray_callback(HWND window, std::uint32_t message) {
    std::lock_guard<std::mutex> lock(records_mutex);
    const auto found = records().find(window);
    if (found != records().end()) found->second->tray_callback = message;
}

}  // namespace win32

dialog_service& system_dialogs() {
    static win32_dialogs instance;
    return instance;
}

}  // namespace platform
}  // namespace wl
