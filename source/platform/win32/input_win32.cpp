#include <windows.h>

#include "platform/input.h"

namespace wl {
namespace platform {
namespace {

class windows_keyboard : public keyboard_service {
public:
    std::int16_t scan_key(wide_char unit) override {
        return static_cast<std::int16_t>(VkKeyScanExW(static_cast<WCHAR>(unit), GetKeyboardLayout(0)));
    }

    void key_event(std::uint16_t virtual_key, bool key_up) override {
        keybd_event(static_cast<BYTE>(virtual_key), 0, key_up ? KEYEVENTF_KEYUP : 0, 0);
    }

    std::size_t send_inputs(const std::vector<key_input>& inputs) override {
        if (inputs.empty()) return 0;
        std::vector<INPUT> events(inputs.size());
        for (std::size_t i = 0; i < inputs.size(); ++i) {
            events[i].type = INPUT_KEYBOARD;
            events[i].ki.wVk = inputs[i].virtual_key;
            events[i].ki.dwFlags = inputs[i].key_up ? KEYEVENTF_KEYUP : 0;
        }
        return SendInput(static_cast<UINT>(events.size()), events.data(), sizeof(INPUT));
    }

    void pause(std::chrono::milliseconds time) override { Sleep(static_cast<DWORD>(time.count())); }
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
