#include <windows.h>

#include "platform/input.h"
#include "platform/win32/integrity_win32.h"

namespace wl {
namespace platform {
namespace {

class windows_keyboard : public keyboard_service {
public:
    void key_event(std::uint16_t virtual_key, bool key_up) override {
        keybd_event(static_cast<BYTE>(virtual_key), 0, key_up ? KEYEVENTF_KEYUP : 0, 0);
    }

    std::size_t send_inputs(const std::vector<key_input>& inputs) override {
        if (inputs.empty()) return 0;
        std::vector<INPUT> events(inputs.size());
        for (std::size_t i = 0; i < inputs.size(); ++i) {
            events[i].type = INPUT_KEYBOARD;
            DWORD flags = inputs[i].key_up ? KEYEVENTF_KEYUP : 0;
            if (inputs[i].unicode) {
                // The unit itself: no layout lookup, no Shift, AltGr or dead key.
                events[i].ki.wVk = 0;
                events[i].ki.wScan = static_cast<WORD>(inputs[i].unit);
                flags |= KEYEVENTF_UNICODE;
            } else {
                events[i].ki.wVk = inputs[i].virtual_key;
            }
            events[i].ki.dwFlags = flags;
        }
        return SendInput(static_cast<UINT>(events.size()), events.data(), sizeof(INPUT));
    }

    void pause(std::chrono::milliseconds time) override { Sleep(static_cast<DWORD>(time.count())); }

    window_id foreground_window() override { return reinterpret_cast<window_id>(GetForegroundWindow()); }

    bool runs_above_us(window_id window) override { return win32::runs_above_us(reinterpret_cast<HWND>(window)); }
};

}  // namespace

template <>
keyboard_service& service_slot<keyboard_service>::system() {
    static windows_keyboard instance;
    return instance;
}

recording_keyboard* system_keyboard_record() { return nullptr; }

}  // namespace platform
}  // namespace wl
